import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport
import QelTestShell

// Every list and map editor of the settings pages, driven as a user does:
// add, edit by a click, a double click, select by the check box and by a
// tap while selecting, select all and none, drag to reorder, delete, and
// leave; what the page hands back is what the settings then hold.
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
        id: hosts
        field: EngineMapModel.Hosts
    }
    EngineMapModel {
        id: policy
        field: EngineMapModel.NameserverPolicy
    }

    ScreenTestCase {
        name: "ListEditors"
        pageNavigator: navigator

        function cleanup() {
            KitRules.motion = 0;
            closeAll();
        }

        function test_everyRowAction_data() {
            return [
                {tag: "hosts", host: "config", row: "hostsItem", keyed: true,
                 first: ["one.test", "10.0.0.1"], edited: ["two.test", "10.0.0.2"], other: ["three.test", "10.0.0.3"]},
                {tag: "nameserverPolicy", host: "dns", row: "nameserverPolicyItem", keyed: true,
                 first: ["one.test", "1.1.1.1"], edited: ["two.test", "8.8.8.8"], other: ["three.test", "9.9.9.9"]},
                {tag: "bypassDomain", host: "network", row: "bypassDomainItem", keyed: false,
                 first: "one.test", edited: "two.test", other: "three.test"},
                {tag: "fakeIpFilter", host: "dns", row: "fakeIpFilterItem", property: "dnsFakeIpFilter", keyed: false,
                 first: "one.test", edited: "two.test", other: "three.test"},
                {tag: "defaultNameserver", host: "dns", row: "defaultNameserverItem", property: "dnsDefaultNameserver",
                 keyed: false, first: "1.0.0.1", edited: "1.0.0.2", other: "1.0.0.3"},
                {tag: "nameserver", host: "dns", row: "nameserverItem", property: "dnsNameserver", keyed: false,
                 first: "1.0.0.1", edited: "tls://1.0.0.2", other: "https://one.test/dns-query"},
                {tag: "fallback", host: "dns", row: "fallbackItem", property: "dnsFallback", keyed: false,
                 first: "1.0.0.1", edited: "1.0.0.2", other: "1.0.0.3"},
                {tag: "proxyServerNameserver", host: "dns", row: "proxyServerNameserverItem",
                 property: "dnsProxyServerNameserver", keyed: false, first: "1.0.0.1", edited: "1.0.0.2", other: "1.0.0.3"},
                {tag: "geosite", host: "dns", row: "geositeItem", property: "filterGeosite", keyed: false,
                 first: "one", edited: "two", other: "three"},
                {tag: "ipcidr", host: "dns", row: "ipcidrItem", property: "filterIpcidr", keyed: false,
                 first: "10.1.0.0/16", edited: "10.2.0.0/16", other: "10.3.0.0/16"},
                {tag: "domain", host: "dns", row: "domainItem", property: "filterDomain", keyed: false,
                 first: "+.one.test", edited: "+.two.test", other: "+.three.test"},
            ];
        }

        // What the settings hold now (a copy: a list property read back
        // later would show the values of then).
        function read(data) {
            switch (data.tag) {
            case "hosts":
                return JSON.parse(JSON.stringify(hosts.entries));
            case "nameserverPolicy":
                return JSON.parse(JSON.stringify(policy.entries));
            case "bypassDomain":
                return Array.from(network.bypassDomain);
            default:
                return Array.from(engine[data.property]);
            }
        }

        function openEditor(data) {
            let host;
            if (data.host === "config") {
                host = navigator.pushPage(configPage, {});
            } else {
                mouseClick(findChild(navigator.currentItem, data.host + "Row"));
                tryVerify(() => navigator.depth === 2);
                host = navigator.currentItem;
            }
            tryVerify(() => !navigator.busy && host.visible);
            const row = findChild(host, data.row);
            verify(row !== null, data.row);
            mouseClick(row);
            tryVerify(() => navigator.depth === 3 && !navigator.busy);
            const editor = navigator.currentItem;
            tryVerify(() => editor.visible);
            return editor;
        }

        function rowOf(editor, index) {
            const list = findChild(editor, "entries");
            list.positionViewAtIndex(index, ListView.Contain);
            let item = null;
            tryVerify(() => (item = list.itemAtIndex(index)) !== null);
            return item;
        }

        function openDialogs() {
            let count = 0;
            const children = Overlay.overlay.children;
            for (let i = 0; i < children.length; ++i) {
                if (findChild(children[i], "valueField") !== null) {
                    ++count;
                }
            }
            return count;
        }

        // Replaces the text of the field that has the keyboard.
        function retype(text) {
            keyClick(Qt.Key_A, Qt.ControlModifier);
            keyClick(Qt.Key_Backspace);
            for (const c of text) {
                keyClick(c);
            }
        }

        // Fills the open add or edit dialog with `entry` from the keyboard
        // alone (its first field has it as it opens; Tab goes to the value)
        // and confirms it with Enter. Each field stands under its label.
        function fillAndConfirm(data, entry) {
            const value = findChild(Overlay.overlay, "valueField");
            compare(value.parent.parent.label, "Value");
            if (data.keyed) {
                const key = findChild(Overlay.overlay, "keyField");
                compare(key.parent.parent.label, "Key");
                tryVerify(() => key.activeFocus);
                retype(entry[0]);
                keyClick(Qt.Key_Tab);
                tryVerify(() => value.activeFocus);
                retype(entry[1]);
                compare([key.text, value.text], entry);
            } else {
                tryVerify(() => value.activeFocus);
                retype(entry);
                compare(value.text, entry);
            }
            keyClick(Qt.Key_Return);
            tryVerify(() => openDialogs() === 0);
        }

        // Clicks a button of the editor's bar once the bar has laid out the
        // buttons the last change showed or hid.
        function clickAction(editor, name) {
            const button = findChild(editor, name);
            tryVerify(() => button.visible && !isPolishScheduled(button.parent));
            mouseClick(button);
        }

        function add(data, editor, entry) {
            clickAction(editor, "selectAllOrAdd");
            tryVerify(() => openDialogs() === 1);
            fillAndConfirm(data, entry);
        }

        function entries(editor, data) {
            return data.keyed ? editor.model.entries : Array.from(editor.model.values);
        }

        function test_everyRowAction(data) {
            const original = read(data);
            let editor = openEditor(data);
            const n = original.length;
            compare(entries(editor, data), original);

            // Add twice, then edit the first added entry by a click on its row.
            add(data, editor, data.first);
            add(data, editor, data.other);
            compare(entries(editor, data), original.concat([data.first, data.other]));
            mouseClick(rowOf(editor, n), 40, 20);
            tryVerify(() => openDialogs() === 1);
            compare(findChild(Overlay.overlay, "valueField").text, data.keyed ? data.first[1] : data.first);
            fillAndConfirm(data, data.edited);
            compare(entries(editor, data), original.concat([data.edited, data.other]));

            // A double click opens the entry's dialog once; dismissing it
            // changes nothing. The second press lands while the dialog comes
            // in, so this runs at the real speed.
            KitRules.motion = 1;
            mouseDoubleClickSequence(rowOf(editor, n), 40, 20);
            tryVerify(() => openDialogs() === 1);
            KitRules.motion = 0;
            keyClick(Qt.Key_Escape);
            tryVerify(() => openDialogs() === 0);
            compare(entries(editor, data), original.concat([data.edited, data.other]));

            // The check box selects; a tap while selecting toggles a row.
            mouseClick(findChild(rowOf(editor, n), "check"));
            tryCompare(editor.model, "isSelecting", true);
            verify(rowOf(editor, n).isSelected);
            mouseClick(rowOf(editor, n + 1), 40, 20);
            tryVerify(() => rowOf(editor, n + 1).isSelected);
            compare(openDialogs(), 0);
            mouseClick(rowOf(editor, n + 1), 40, 20);
            tryVerify(() => !rowOf(editor, n + 1).isSelected);

            // Select all, then none.
            clickAction(editor, "selectAllOrAdd");
            tryVerify(() => rowOf(editor, 0).isSelected && rowOf(editor, n + 1).isSelected);
            clickAction(editor, "selectAllOrAdd");
            tryCompare(editor.model, "isSelecting", false);

            // A long press picks a row up; moving it over the row above reorders.
            const last = rowOf(editor, n + 1);
            mousePress(last, 40, 20);
            tryVerify(() => last.scale > 1);
            const above = rowOf(editor, n);
            const point = above.mapToItem(last, 40, 20);
            mouseMove(last, point.x, point.y);
            mouseRelease(last, point.x, point.y);
            tryCompare(editor.model, "isSelecting", false);
            compare(entries(editor, data), original.concat([data.other, data.edited]));

            // Leaving hands the entries back.
            navigator.back();
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            compare(read(data), original.concat([data.other, data.edited]));

            // Select the two added rows and delete them: the settings are as before.
            navigator.popPage(undefined);
            tryVerify(() => navigator.depth === 1 && !navigator.busy);
            editor = openEditor(data);
            mouseClick(findChild(rowOf(editor, n), "check"));
            mouseClick(findChild(rowOf(editor, n + 1), "check"));
            tryVerify(() => rowOf(editor, n).isSelected && rowOf(editor, n + 1).isSelected);
            clickAction(editor, "deleteOrReset");
            tryCompare(editor.model, "isSelecting", false);
            compare(entries(editor, data), original);
            navigator.back();
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            compare(read(data), original);
        }
    }
}
