import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 760

    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: ToolsView {}
    }

    TestCase {
        name: "ToolsPage"
        when: windowShown

        function cleanup() {
            while (navigator.overlayCount > 0) {
                navigator.back();
            }
            while (navigator.depth > 1) {
                tryVerify(() => !navigator.busy);
                navigator.popPage(undefined);
            }
            tryVerify(() => !navigator.busy);
            wait(50);
        }

        function openOptions(row) {
            mouseClick(row);
            tryVerify(() => findChild(Overlay.overlay, "option0") !== null);
            wait(250);
        }

        function dismissDialog() {
            keyClick(Qt.Key_Escape);
            tryVerify(() => findChild(Overlay.overlay, "option0") === null);
        }

        function test_twoHeadersAndSixRows() {
            const page = navigator.currentItem;
            compare(findChild(page, "moreHeader").visible, false);
            verify(findChild(page, "settingsHeader").visible);
            verify(findChild(page, "otherHeader").visible);
            for (const name of ["localeItem", "themeItem", "configItem", "advancedConfigItem", "settingItem", "infoItem"]) {
                verify(findChild(page, name).visible, name);
            }
            compare(findChild(page, "settingsHeader").title, "Settings");
        }

        function test_languageChoice() {
            const page = navigator.currentItem;
            const row = findChild(page, "localeItem");
            compare(row.subtitle, "Default");

            // A dismissed dialog writes nothing.
            const before = Harness.recordJson("appSetting");
            openOptions(row);
            dismissDialog();
            compare(Harness.recordJson("appSetting"), before);

            // Simplified Chinese relabels the page at once.
            openOptions(row);
            mouseClick(findChild(Overlay.overlay, "option4"));
            tryCompare(AppState.appSetting, "locale", "zh_CN");
            tryVerify(() => findChild(page, "settingsHeader").title !== "Settings");
            verify(row.subtitle !== "Simplified Chinese");
            verify(row.subtitle.length > 0);

            // Default stores none.
            tryVerify(() => findChild(Overlay.overlay, "option0") === null);
            openOptions(row);
            mouseClick(findChild(Overlay.overlay, "option0"));
            tryVerify(() => AppState.appSetting.locale === undefined || AppState.appSetting.locale === null);
            tryCompare(findChild(page, "settingsHeader"), "title", "Settings");
            compare(row.subtitle, "Default");
        }

        function test_applicationSwitchesChangeOneFieldEach() {
            mouseClick(findChild(navigator.currentItem, "settingItem"));
            tryVerify(() => navigator.currentItem instanceof ApplicationSettingView && !navigator.busy);
            const page = navigator.currentItem;
            tryVerify(() => page.visible);
            for (const field of ["minimizeOnExit", "autoLaunch", "silentLaunch", "autoRun", "isAnimateToPage", "openLogs",
                                 "closeConnections", "onlyStatisticsProxy", "autoCheckUpdate"]) {
                const before = JSON.parse(Harness.recordJson("appSetting"));
                mouseClick(findChild(page, field + "Item"));
                const after = JSON.parse(Harness.recordJson("appSetting"));
                const changed = Object.keys(after).filter(key => JSON.stringify(after[key]) !== JSON.stringify(before[key]));
                compare(changed, [field], field);
                mouseClick(findChild(page, field + "Item"));
                compare(JSON.parse(Harness.recordJson("appSetting")), before, field);
            }
        }
    }
}
