import QtQuick
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 1000
    height: 700

    property var log: []

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: Item {
            CommonPopupBox {
                id: box
                x: 960
                y: 8
                popup: Component {
                    CommonPopupMenu {
                        items: [
                            { label: "Sort", children: [
                                { label: "By name", action: () => root.log.push(box.isOpen ? "open" : "closed") },
                            ] },
                            { label: "Disabled" },
                        ]
                    }
                }
                Rectangle {
                    width: 40
                    height: 40
                }
            }
        }
    }

    TestCase {
        name: "Popup"
        when: windowShown

        function test_aSubMenuEntryClosesThePopupBeforeItsAction() {
            box.open();
            compare(box.isOpen, true);
            const overlayRoute = navigator.overlayCount;
            compare(overlayRoute, 1);
            let sort = null;
            tryVerify(() => (sort = findChild(navigator, "entry_Sort")) !== null);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            sort.Window.window.update();
            waitForRendering(sort);
            mouseClick(sort);
            let byName = null;
            tryVerify(() => (byName = findChild(navigator, "entry_By name")) !== null && byName.enabled);
            byName.Window.window.update();
            waitForRendering(byName);
            mouseClick(byName);
            compare(root.log, ["closed"]);
            compare(box.isOpen, false);
        }

        function test_theMenuKeepsSixteenFromTheRightEdge() {
            box.open();
            let sort = null;
            tryVerify(() => (sort = findChild(navigator, "entry_Sort")) !== null);
            const menuRight = sort.mapToItem(root, sort.width, 0).x;
            verify(menuRight <= root.width - 16 + 0.5);
            box.close();
            tryCompare(box, "isOpen", false);
        }
    }
}
