import QtQuick
import QtQuick.Window
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 601
    height: 500

    property var results: []

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }

    Component {
        id: sheetContent
        AdaptiveSheetScaffold {
            title: "Providers"
            Item {
                implicitHeight: 120
            }
        }
    }

    TestCase {
        name: "Sheets"
        when: windowShown

        function cleanup() {
            KitRules.motion = 0;
        }

        function init() {
            Window.window.width = 601;
            root.width = 601;
        }

        function test_sixHundredIsMobileAndGivesABottomSheet() {
            Window.window.width = 600;
            root.width = 600;
            tryCompare(navigator, "isMobile", true);
            const sheet = navigator.showSheet(sheetContent, {}, false, result => root.results.push(result));
            verify(findChild(sheet, "bottomSheet") !== null);
            compare(sheet.sheet.sheetType, Navigator.BottomSheet);
            sheet.dismiss();
            tryCompare(navigator, "overlayCount", 0);
        }

        function test_sixHundredOneGivesASideSheetFlushRightThatCloses() {
            root.results = [];
            tryCompare(navigator, "isMobile", false);
            const sheet = navigator.showSheet(sheetContent, {}, false, result => root.results.push(result));
            const panel = findChild(sheet, "sideSheet");
            verify(panel !== null);
            compare(sheet.sheet.sheetType, Navigator.SideSheet);
            tryCompare(sheet, "progress", 1);
            compare(panel.width, 360);
            compare(panel.x + panel.width, root.width);
            // The side sheet slides out at its real speed: it stays until it is out.
            KitRules.motion = 1;
            mouseClick(root, 20, 20);
            tryVerify(() => sheet.progress < 1);
            compare(navigator.overlayCount, 1);
            tryCompare(navigator, "overlayCount", 0, 400);
            compare(root.results, []);
        }
    }
}
