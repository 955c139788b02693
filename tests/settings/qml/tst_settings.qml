import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport
import QelTestShell

Item {
    id: root
    width: 900
    height: 2400

    Component.onCompleted: Controller.updateViewSize(width, 760)

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: AdvancedConfigView {}
    }

    Component {
        id: configPage
        ConfigView {}
    }

    // The settings as the pages store them.
    EngineSettings {
        id: engine
    }
    NetworkRowsModel {
        id: network
    }
    EngineMapModel {
        id: policy
        field: EngineMapModel.NameserverPolicy
    }

    ScreenTestCase {
        name: "SettingsPages"
        pageNavigator: navigator

        function cleanup() {
            closeAll();
        }

        function snapshot() {
            return {
                patch: JSON.parse(Harness.recordJson("patchClashConfig")),
                network: JSON.parse(Harness.recordJson("networkProps")),
                app: JSON.parse(Harness.recordJson("appSetting")),
                theme: JSON.parse(Harness.recordJson("themeProps")),
                overrideDns: AppState.overrideDns,
            };
        }

        function test_gatedRowsWaitForTheFirstConnection() {
            Harness.setFirstConnect(0, 0, "", false, 0);
            const page = openPage("networkRow");
            const tun = findChild(page, "tunItem");
            const before = Harness.recordJson("patchClashConfig");
            const notices = Harness.notices.length;
            mouseClick(tun);
            // Messages of earlier tests' unanswered core calls may come in between.
            tryVerify(() => Harness.notices.slice(notices).includes("Sign in and click “Start” first to turn this on"));
            compare(Harness.recordJson("patchClashConfig"), before);

            // Rows without the gate work in every stage.
            const dns = network.autoSetSystemDns;
            mouseClick(findChild(page, "autoSetSystemDnsItem"));
            tryCompare(network, "autoSetSystemDns", !dns);
            mouseClick(findChild(page, "autoSetSystemDnsItem"));

            Harness.setFirstConnect(2, 0, "", false, 0);
            const proxy = network.systemProxy;
            mouseClick(findChild(page, "systemProxyItem"));
            tryCompare(network, "systemProxy", !proxy);
            mouseClick(findChild(page, "systemProxyItem"));
            tryCompare(network, "systemProxy", proxy);
        }

        function test_everySwitchChangesOneField_data() {
            return [
                {tag: "ipv6", page: "config", row: "ipv6Item", path: "patch.ipv6"},
                {tag: "allowLan", page: "config", row: "allowLanItem", path: "patch.allow-lan"},
                {tag: "unifiedDelay", page: "config", row: "unifiedDelayItem", path: "patch.unified-delay"},
                {tag: "appendSystemDns", page: "config", row: "appendSystemDnsItem", path: "network.appendSystemDns"},
                {tag: "findProcess", page: "config", row: "findProcessItem", path: "patch.find-process-mode"},
                {tag: "tcpConcurrent", page: "config", row: "tcpConcurrentItem", path: "patch.tcp-concurrent"},
                {tag: "geodataLoader", page: "config", row: "geodataLoaderItem", path: "patch.geodata-loader"},
                {tag: "override", page: "dns", row: "overrideItem", path: "overrideDns"},
                {tag: "status", page: "dns", row: "statusItem", path: "patch.dns.enable"},
                {tag: "useHosts", page: "dns", row: "useHostsItem", path: "patch.dns.use-hosts"},
                {tag: "useSystemHosts", page: "dns", row: "useSystemHostsItem", path: "patch.dns.use-system-hosts"},
                {tag: "dnsIpv6", page: "dns", row: "ipv6Item", path: "patch.dns.ipv6"},
                {tag: "respectRules", page: "dns", row: "respectRulesItem", path: "patch.dns.respect-rules"},
                {tag: "preferH3", page: "dns", row: "preferH3Item", path: "patch.dns.prefer-h3"},
                {tag: "geoip", page: "dns", row: "geoipItem", path: "patch.dns.fallback-filter.geoip"},
            ];
        }

        function test_everySwitchChangesOneField(data) {
            let page;
            if (data.page === "config") {
                page = navigator.pushPage(configPage, {});
                tryVerify(() => !navigator.busy);
            } else {
                page = openPage("dnsRow");
            }
            tryVerify(() => page.visible);
            const row = findChild(page, data.row);
            verify(row !== null, data.row);
            const before = snapshot();
            mouseClick(row);
            const after = snapshot();
            compare(changedPaths(before, after), [data.path]);
            mouseClick(row);
            compare(changedPaths(before, snapshot()), []);
        }

        function test_portDialog() {
            const page = navigator.pushPage(configPage, {});
            tryVerify(() => !navigator.busy);
            tryVerify(() => page.visible);
            const row = findChild(page, "portItem");
            mouseClick(row);
            tryVerify(() => findChild(Overlay.overlay, "portField0") !== null);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            root.Window.window.update();
            waitForRendering(root);
            const field = findChild(Overlay.overlay, "portField0");
            field.selectAll();
            field.forceActiveFocus();
            keyClick(Qt.Key_Backspace);
            for (const key of [Qt.Key_7, Qt.Key_0, Qt.Key_0, Qt.Key_0]) {
                keyClick(key);
            }
            mouseClick(findChild(Overlay.overlay, "more"));
            const socks = findChild(Overlay.overlay, "portField2");
            tryVerify(() => socks.visible);
            socks.forceActiveFocus();
            socks.selectAll();
            keyClick(Qt.Key_Backspace);
            for (const key of [Qt.Key_7, Qt.Key_0, Qt.Key_0, Qt.Key_1]) {
                keyClick(key);
            }
            mouseClick(findChild(Overlay.overlay, "submit"));
            tryVerify(() => findChild(Overlay.overlay, "portField0") === null);
            const patch = JSON.parse(Harness.recordJson("patchClashConfig"));
            compare([patch["mixed-port"], patch["port"], patch["socks-port"], patch["redir-port"], patch["tproxy-port"]],
                    [7000, 0, 7001, 0, 0]);
            compare(row.subtitle, "7000");

            // A bad hidden field opens the optional fields and writes nothing.
            mouseClick(row);
            tryVerify(() => findChild(Overlay.overlay, "portField0") !== null);
            root.Window.window.update();
            waitForRendering(root);
            // Typed while shown, then hidden.
            mouseClick(findChild(Overlay.overlay, "more"));
            const tproxy = findChild(Overlay.overlay, "portField4");
            tryVerify(() => tproxy.visible);
            tproxy.forceActiveFocus();
            tproxy.selectAll();
            keyClick(Qt.Key_Backspace);
            keyClick(Qt.Key_X);
            mouseClick(findChild(Overlay.overlay, "more"));
            tryVerify(() => !tproxy.visible);
            mouseClick(findChild(Overlay.overlay, "submit"));
            tryVerify(() => tproxy.visible);
            compare(engine.mixedPort, 7000);

            // Reset, confirmed, writes the defaults and closes.
            mouseClick(findChild(Overlay.overlay, "reset"));
            tryVerify(() => findChild(Overlay.overlay, "confirm") !== null);
            root.Window.window.update();
            waitForRendering(root);
            mouseClick(findChild(Overlay.overlay, "confirm"));
            tryCompare(engine, "mixedPort", 7890);
            compare(JSON.parse(Harness.recordJson("patchClashConfig"))["socks-port"], 0);
            tryCompare(row, "subtitle", "7890");
        }

        // Every field says what it is while it holds a number, and a number
        // beyond any port is told the range.
        function test_portDialogFieldsKeepTheirLabels() {
            const page = navigator.pushPage(configPage, {});
            tryVerify(() => !navigator.busy && page.visible);
            mouseClick(findChild(page, "portItem"));
            tryVerify(() => findChild(Overlay.overlay, "portField0") !== null);
            // A click lands once the dialog has ended its entrance.
            let dialog = findChild(Overlay.overlay, "portField0");
            while (dialog.parent !== Overlay.overlay) {
                dialog = dialog.parent;
            }
            tryCompare(dialog, "opacity", 1);
            tryCompare(dialog, "scale", 1);
            mouseClick(findChild(Overlay.overlay, "more"));
            const labels = ["Mixed Port", "Port", "Socks Port", "Redir Port", "Tproxy Port"];
            for (let index = 0; index < 5; ++index) {
                const field = findChild(Overlay.overlay, "portField" + index);
                tryVerify(() => field.visible);
                verify(field.text.length > 0);
                const label = findChild(field.parent.parent, "fieldLabel");
                verify(label !== null, "label of field " + index);
                verify(label.visible);
                compare(label.text, labels[index]);
            }
            const mixed = findChild(Overlay.overlay, "portField0");
            mixed.forceActiveFocus();
            mixed.selectAll();
            keyClick(Qt.Key_Backspace);
            for (const key of [Qt.Key_9, Qt.Key_9, Qt.Key_9, Qt.Key_9, Qt.Key_9]) {
                keyClick(key);
            }
            compare(mixed.parent.parent.error, "Mixed Port must be between 1024 and 49151");
            keyClick(Qt.Key_Escape);
            tryVerify(() => findChild(Overlay.overlay, "portField0") === null);
        }

        function test_dnsResetRestoresTheSectionAndKeepsTheOverride() {
            const page = openPage("dnsRow");
            AppState.setOverrideDns(true);
            engine.dnsListen = "127.0.0.1:5353";
            engine.dnsIpv6 = false;
            verify(policy.setEntries([["added.test", "9.9.9.9"]]));
            const mixed = engine.mixedPort;
            mouseClick(findChild(page, "dnsReset"));
            tryVerify(() => findChild(Overlay.overlay, "confirm") !== null);
            root.Window.window.update();
            waitForRendering(root);
            mouseClick(findChild(Overlay.overlay, "confirm"));
            tryCompare(engine, "dnsListen", "0.0.0.0:1053");
            compare(engine.dnsIpv6, true);
            verify(policy.entries.every(pair => pair[0] !== "added.test"));
            compare(AppState.overrideDns, true);
            compare(engine.mixedPort, mixed);
            AppState.setOverrideDns(false);
        }

        // What the core was given after `action` made the controller set it
        // up again: the DNS section of its configuration.
        function coreDnsAfter(action) {
            const setups = Harness.requestCount("setupConfig");
            action();
            tryVerify(() => Harness.requestCount("setupConfig") > setups, 20000);
            tryVerify(() => !AppState.loading, 20000);
            return Harness.coreConfig().dns;
        }

        // The profile brings a DNS section of its own (listening on
        // 127.0.0.1:5300 with the resolver 10.0.0.53).
        function test_dnsSwitchesReachTheCore() {
            const inits = Harness.requestCount("initClash");
            Controller.restartCore();
            tryVerify(() => Harness.requestCount("initClash") > inits, 20000);
            tryVerify(() => AppState.isInit && !AppState.loading, 20000);
            compare(AppState.overrideDns, false);

            const page = openPage("dnsRow");
            const override = findChild(page, "overrideItem");
            let dns = coreDnsAfter(() => mouseClick(override));
            compare(dns.listen, engine.dnsListen);
            compare(dns.nameserver, Array.from(engine.dnsNameserver));
            dns = coreDnsAfter(() => mouseClick(override));
            compare(dns.listen, "127.0.0.1:5300");
            compare(dns.nameserver, ["10.0.0.53"]);

            navigator.popPage(undefined);
            tryVerify(() => !navigator.busy);
            const config = navigator.pushPage(configPage, {});
            tryVerify(() => !navigator.busy);
            tryVerify(() => config.visible);
            const append = findChild(config, "appendSystemDnsItem");
            const appended = network.appendSystemDns;
            dns = coreDnsAfter(() => mouseClick(append));
            compare(dns.nameserver, appended ? ["10.0.0.53"] : ["10.0.0.53", "system://"]);
            dns = coreDnsAfter(() => mouseClick(append));
            compare(dns.nameserver, appended ? ["10.0.0.53", "system://"] : ["10.0.0.53"]);
        }
    }
}
