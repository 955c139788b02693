import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport
import QelTestShell

Item {
    id: root
    width: 1100
    height: 760

    onWidthChanged: Controller.updateViewSize(width, height)
    onHeightChanged: Controller.updateViewSize(width, height)
    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: appNavigator
        anchors.fill: parent
        initialItem: HomePage {}
    }

    // The traffic card's totals.
    TrafficUsageModel {
        id: usage
    }

    Component {
        id: vpnCard
        VpnButton {
            width: 200
            height: 80
        }
    }

    Component {
        id: narrowTrafficCard
        TrafficUsage {
            width: 150
            height: 176
        }
    }

    LanguageChoice {
        id: language
    }

    SignalSpy {
        id: layouts
        signalName: "laidOut"
    }

    ScreenTestCase {
        name: "Dashboard"
        when: windowShown

        readonly property HomePage home: appNavigator.currentItem as HomePage
        readonly property DashboardView dashboard: home.pageView.currentPage as DashboardView

        function init() {
            root.width = 1100;
            Controller.toPage(Page.Dashboard);
            tryCompare(AppState, "currentPageLabel", "dashboard");
            tryVerify(() => dashboard !== null);
            Harness.setFirstConnect(2, 0, "", false, 0);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            root.Window.window.update();
            waitForRendering(root);
        }

        function cleanup() {
            const navigator = home.pageView.currentNavigator;
            while (navigator !== null && navigator.overlayCount > 0) {
                const count = navigator.overlayCount;
                navigator.back();
                tryVerify(() => navigator.overlayCount < count);
            }
            if (dashboard !== null && dashboard.isEdit) {
                dashboard.toggleEdit();
            }
            if (language.locale !== "") {
                language.choose("");
            }
        }

        function cardOf(value) {
            return findChild(dashboard, "card" + value);
        }

        function test_columnsFollowTheRailLabels() {
            root.width = 913;
            tryVerify(() => AppState.sideWidth > 0 && AppState.contentWidth === 913 - AppState.sideWidth);
            const labelsWere = home.shell.showLabel;
            if (labelsWere) {
                mouseClick(findChild(home, "menuButton"));
                tryCompare(home.shell, "showLabel", false);
            }
            tryCompare(dashboard.dashboard, "columns", 16);
            mouseClick(findChild(home, "menuButton"));
            tryCompare(home.shell, "showLabel", true);
            tryCompare(dashboard.dashboard, "columns", 12);
            mouseClick(findChild(home, "menuButton"));
            tryCompare(dashboard.dashboard, "columns", 16);
        }

        function test_editModeSavesMovesAddsAndRemovals() {
            const before = Harness.dashboardWidgets();
            mouseClick(findChild(dashboard, "editButton"));
            tryVerify(() => dashboard.editGrid !== null);
            const grid = dashboard.editGrid;
            grid.Window.window.update();
            waitForRendering(grid);
            compare(Harness.dashboardWidgets(), before);

            // A drag of the third card onto the first.
            const from = findChild(grid, "superGridCard2");
            const to = findChild(grid, "superGridCard0");
            const start = from.mapToItem(root, from.width / 2, from.height / 2);
            const end = to.mapToItem(root, to.width / 2, to.height / 2);
            mousePress(root, start.x, start.y);
            for (let step = 1; step <= 10; ++step) {
                mouseMove(root, start.x + (end.x - start.x) * step / 10, start.y + (end.y - start.y) * step / 10);
            }
            wait(450);
            mouseRelease(root, end.x, end.y);
            tryCompare(grid, "isTransformCompleted", true, 3000);
            tryVerify(() => Harness.dashboardWidgets()[0] === before[2]);

            // An add from the sheet.
            const addButton = findChild(dashboard, "addButton");
            verify(addButton.visible);
            mouseClick(addButton);
            tryVerify(() => findChild(home.pageView.currentNavigator, "addCard") !== null);
            mouseClick(findChild(home.pageView.currentNavigator, "addCard"));
            tryVerify(() => Harness.dashboardWidgets().length === before.length + 1);
            home.pageView.currentNavigator.back();
            tryCompare(home.pageView.currentNavigator, "overlayCount", 0);

            // A removal.
            const count = Harness.dashboardWidgets().length;
            mouseClick(findChild(findChild(grid, "superGridCard0"), "close"));
            tryVerify(() => Harness.dashboardWidgets().length === count - 1, 3000);

            // Back leaves edit mode and keeps the page.
            keyClick(Qt.Key_Left, Qt.AltModifier);
            tryCompare(dashboard, "isEdit", false);
            compare(AppState.currentPageLabel, "dashboard");
            compare(AppState.backBlock, false);
            dashboard.dashboard.save(before.map(name => DashboardModel[name.charAt(0).toUpperCase() + name.slice(1)]));
        }

        function test_noAddButtonWhenEverythingIsShown() {
            const all = [DashboardModel.NetworkSpeed, DashboardModel.OutboundModeV2, DashboardModel.OutboundMode,
                         DashboardModel.TrafficUsage, DashboardModel.NetworkDetection, DashboardModel.TunButton,
                         DashboardModel.SystemProxyButton, DashboardModel.IntranetIp, DashboardModel.MemoryInfo];
            const before = Harness.dashboardWidgets();
            dashboard.dashboard.save(all);
            mouseClick(findChild(dashboard, "editButton"));
            tryVerify(() => dashboard.editGrid !== null);
            compare(findChild(dashboard, "addButton").visible, false);
            dashboard.toggleEdit();
            dashboard.dashboard.save(before.map(name => DashboardModel[name.charAt(0).toUpperCase() + name.slice(1)]));
        }

        // Two rounds: the icon shows play while stopped and pause while
        // started, every time.
        function test_startAndStop() {
            const button = findChild(dashboard, "startStopButton");
            verify(button !== null);
            compare(button.text, "Start");
            compare(button.progress, 0);
            for (let round = 1; round <= 2; ++round) {
                const starts = Harness.requestCount("startListener");
                mouseClick(findChild(dashboard, "startStopButton"));
                tryVerify(() => Harness.requestCount("startListener") > starts, 20000);
                tryVerify(() => AppState.runTime !== undefined, 20000);
                tryCompare(findChild(dashboard, "startStopButton"), "text", "Stop");
                tryCompare(findChild(dashboard, "startStopButton"), "progress", 1);
                mouseClick(findChild(dashboard, "startStopButton"));
                tryVerify(() => AppState.runTime === undefined, 20000);
                tryVerify(() => AppState.traffics.length === 0 && usage.chartValues[0] === 0, 20000);
                tryCompare(findChild(dashboard, "startStopButton"), "text", "Start");
                tryCompare(findChild(dashboard, "startStopButton"), "progress", 0);
            }
        }

        function test_firstConnectionStagesShowTheirForms_data() {
            return [
                { tag: "signedOut", stage: 0, phase: 0, error: "", shown: false, object: "ctaLabel",
                  text: "Sign in to connect" },
                { tag: "sessionEnded", stage: 0, phase: 0, error: "authInvalid", shown: true, object: "ctaLabel",
                  text: "Session expired, sign in again" },
                { tag: "expired", stage: 1, phase: 0, error: "subscriptionInvalid", shown: false, object: "ctaLabel",
                  text: "Subscription expired — get a plan" },
                { tag: "subscription", stage: 1, phase: 0, error: "", shown: false, object: "progressText",
                  text: "Syncing subscription…" },
                { tag: "nodes", stage: 1, phase: 1, error: "", shown: false, object: "progressText",
                  text: "Syncing nodes…" },
                { tag: "failed", stage: 1, phase: 0, error: "networkTransient", shown: true, object: "errorText",
                  text: "Connection failed" },
            ];
        }

        function test_firstConnectionStagesShowTheirForms(data) {
            Harness.setFirstConnect(data.stage, data.phase, data.error, data.shown, 1);
            tryVerify(() => findChild(dashboard, data.object) !== null);
            compare(findChild(dashboard, data.object).text, data.text);
        }

        function test_errorButtonRetriesOncePerPress() {
            Harness.setFirstConnect(1, 0, "networkTransient", true, 1);
            tryVerify(() => findChild(dashboard, "errorButton") !== null);
            const retries = Harness.retries;
            mouseClick(findChild(dashboard, "errorButton"));
            compare(Harness.retries, retries + 1);
            verify(findChild(dashboard, "retrySpinner").visible);
            mouseClick(findChild(dashboard, "errorButton"));
            compare(Harness.retries, retries + 1);
            Harness.finishRetry();
            tryCompare(findChild(dashboard, "retrySpinner"), "visible", false);
            mouseClick(findChild(dashboard, "errorButton"));
            compare(Harness.retries, retries + 2);
            Harness.finishRetry();
        }

        function test_coreStatusActionAsksBeforeRestarting() {
            const action = findChild(dashboard, "coreStatusAction");
            Harness.setCoreStatus("connecting");
            mouseClick(action);
            compare(action.question, null);

            Harness.setCoreStatus("connected");
            const inits = Harness.requestCount("initClash");
            mouseClick(action);
            verify(action.question !== null);
            compare(action.question.message, "Are you sure you want to force restart the core?");
            action.question.finish(true);
            tryVerify(() => Harness.requestCount("initClash") > inits, 20000);
            tryCompare(AppState, "coreStatus", "connected", 20000);
            // The restarted core is set up before the next test writes settings.
            tryVerify(() => !AppState.loading, 20000);
            verify(Harness.waitForRest());
            action.question = null;
        }

        // The restart question names the browser; an answer ends it.
        function test_theProxyBrowserRestartQuestionNamesTheBrowserAndCloses() {
            const button = findChild(dashboard, "proxyBrowserButton");
            button.model.restartAsked("Chrome");
            const question = button.question;
            verify(question !== null);
            compare(question.title, "Restart Chrome with the proxy?");
            tryCompare(question, "opened", true);
            question.finish(false);
            compare(button.question, null);
            tryVerify(() => question === null || question.visible !== true);
        }

        function test_eachSwitchChangesOnlyItsField_data() {
            return [
                { tag: "tun", card: DashboardModel.TunButton, record: "patchClashConfig", path: "tun.enable" },
                { tag: "systemProxy", card: DashboardModel.SystemProxyButton, record: "networkProps",
                  path: "systemProxy" },
            ];
        }

        function test_eachSwitchChangesOnlyItsField(data) {
            const card = cardOf(data.card);
            verify(card !== null);
            const before = JSON.parse(Harness.recordJson(data.record));
            mouseClick(findChild(card, "optionSwitch"));
            tryVerify(() => Harness.recordJson(data.record) !== JSON.stringify(before));
            compare(changedPaths(before, JSON.parse(Harness.recordJson(data.record))), [data.path]);
            mouseClick(findChild(card, "optionSwitch"));
            tryVerify(() => JSON.stringify(JSON.parse(Harness.recordJson(data.record))) === JSON.stringify(before));
        }

        // The items below `item` whose type name starts with `type`.
        function itemsOfType(item, type) {
            let found = String(item).startsWith(type + "_") ? [item] : [];
            const children = item.children;
            for (let i = 0; children !== undefined && i < children.length; ++i) {
                found = found.concat(itemsOfType(children[i], type));
            }
            return found;
        }

        function test_aTapOnAnOptionCardOpensItsSheetWithItsRows_data() {
            return [
                { tag: "tun", card: DashboardModel.TunButton, rows: ["TUNItem", "AutoSetSystemDnsItem", "TunStackItem"] },
                { tag: "systemProxy", card: DashboardModel.SystemProxyButton, rows: ["SystemProxyItem", "BypassDomainItem"] },
            ];
        }

        function test_aTapOnAnOptionCardOpensItsSheetWithItsRows(data) {
            const card = cardOf(data.card);
            verify(card !== null);
            const navigator = home.pageView.currentNavigator;
            mouseClick(card, 24, 16);
            tryCompare(navigator, "overlayCount", 1);
            for (const row of data.rows) {
                tryVerify(() => itemsOfType(navigator, row).length === 1, 5000, row);
            }
            navigator.back();
            tryCompare(navigator, "overlayCount", 0);
        }

        // A tap on a quick option card away from its switch opens its sheet
        // with the card's rows.
        function test_aQuickOptionCardOpensItsSheet() {
            const card = cardOf(DashboardModel.TunButton);
            verify(card !== null);
            const navigator = home.pageView.currentNavigator;
            mouseClick(card, 20, 20);
            tryCompare(navigator, "overlayCount", 1);
            const titled = (item, title) => item.title === title
                || Array.from(item.children).some(child => titled(child, title));
            tryVerify(() => titled(navigator, Tr.t("stackMode")));
        }

        function test_vpnSwitchChangesOnlyItsField() {
            const card = createTemporaryObject(vpnCard, root);
            const before = JSON.parse(Harness.recordJson("vpnProps"));
            mouseClick(findChild(card, "optionSwitch"));
            tryVerify(() => Harness.recordJson("vpnProps") !== JSON.stringify(before));
            compare(changedPaths(before, JSON.parse(Harness.recordJson("vpnProps"))), ["enable"]);
        }

        function test_globalOnEitherModeCardSelectsTheGlobalGroup() {
            const before = Harness.dashboardWidgets();
            dashboard.dashboard.save([DashboardModel.OutboundMode, DashboardModel.OutboundModeV2]);
            tryVerify(() => findChild(dashboard, "modeRow_global") !== null);
            dashboard.Window.window.update();
            waitForRendering(dashboard);

            Harness.setMode("direct");
            tryVerify(() => !findChild(findChild(dashboard, "modeRow_rule"), "radio").checked
                      && !findChild(findChild(dashboard, "modeRow_global"), "radio").checked);

            mouseClick(findChild(dashboard, "modeRow_global"));
            tryVerify(() => Harness.currentGroupName() === "GLOBAL");
            tryVerify(() => findChild(findChild(dashboard, "modeRow_global"), "radio").checked);

            Harness.setMode("rule");
            const tabs = findChild(dashboard, "modeTabs");
            tryCompare(tabs, "groupIndex", 0);
            // The bar's own taps are the kit's tests; here its choice.
            tabs.chosen(Modes.Global);
            tryVerify(() => JSON.parse(Harness.recordJson("patchClashConfig")).mode === "global");
            dashboard.dashboard.save(before.map(name => DashboardModel[name.charAt(0).toUpperCase() + name.slice(1)]));
        }

        // The colour drawn at a point of an item (grabbed from the whole
        // window: a grab of a nested item is cut from the wrong place).
        function colorAt(item, x, y) {
            const point = item.mapToItem(root, x, y);
            return grabImage(root).pixel(Math.round(point.x), Math.round(point.y));
        }

        function test_trafficCardDrawsItsChartAndLegend() {
            Harness.setTotalTraffic(0, 0);
            const card = cardOf(DashboardModel.TrafficUsage);
            const chart = findChild(card, "chart");
            tryVerify(() => chart.height > 40);
            compare(chart.width, chart.height);
            verify(findChild(card, "legend").visible);
            // Nothing yet: two equal halves, the upload on the right, the
            // download on the left, the gaps at the top and the bottom.
            const middle = chart.strokeWidth / 2;
            // (Compared as text: the card's colours are made in another
            // colour model, which QColor's equality counts.)
            tryVerify(() => colorAt(chart, chart.width - middle, chart.height / 2).toString() === chart.colors[0].toString());
            compare(colorAt(chart, middle, chart.height / 2).toString(), chart.colors[1].toString());
            const inside = colorAt(chart, chart.width / 2, chart.height / 2).toString();
            compare(colorAt(chart, chart.width / 2, middle).toString(), inside);
            compare(colorAt(chart, chart.width / 2, chart.height - middle).toString(), inside);

            const narrow = createTemporaryObject(narrowTrafficCard, root);
            narrow.Window.window.update();
            waitForRendering(narrow);
            verify(!findChild(narrow, "legend").visible);
            verify(findChild(narrow, "chart").height > 40);
        }

        function test_aDetectionWithoutAnswerSaysSoInTheLanguage_data() {
            return [
                { tag: "en", locale: "en", text: "Timed out" },
                { tag: "ja", locale: "ja", text: "タイムアウト" },
                { tag: "ru", locale: "ru", text: "Тайм-аут" },
                { tag: "zh_CN", locale: "zh_CN", text: "超时" },
            ];
        }

        function test_aDetectionWithoutAnswerSaysSoInTheLanguage(data) {
            const card = cardOf(DashboardModel.NetworkDetection);
            verify(card !== null);
            Harness.setDetection(false, "", "");
            language.choose(data.locale);
            const timeout = findChild(card, "timeout");
            tryCompare(timeout, "visible", true);
            tryCompare(timeout, "text", data.text);
        }

        // Russian titles are the longest; at a phone's width each still
        // shows whole, shrunk or on two lines.
        function test_cardTitlesShowWholeInRussianOnANarrowWindow() {
            root.width = 400;
            language.choose("ru");
            tryCompare(findChild(cardOf(DashboardModel.NetworkSpeed), "headerLabel"), "text", "Скорость сети");
            root.Window.window.update();
            waitForRendering(root);
            const cards = Harness.dashboardWidgets();
            verify(cards.length >= 6);
            for (const name of cards) {
                const label = findChild(cardOf(DashboardModel[name.charAt(0).toUpperCase() + name.slice(1)]),
                                        "headerLabel");
                verify(label !== null, name);
                tryVerify(() => label.width > 0 && !label.truncated, 2000, name + ": " + label.text);
            }
        }

        function test_aTrafficTickLaysOutOnlyTheSpeedCard() {
            const grid = dashboard.grid;
            layouts.target = grid;
            grid.Window.window.update();
            waitForRendering(grid);
            layouts.clear();
            const speed = findChild(cardOf(DashboardModel.NetworkSpeed), "speedText");
            Harness.pushTraffic(1536, 300);
            tryCompare(speed, "text", "↑ 1.5KB/s   ↓ 300B/s");
            grid.Window.window.update();
            waitForRendering(grid);
            compare(layouts.count, 0);
        }
    }
}
