import QtQuick
import QtTest
import Qel.Widgets

// The editable grid in a view shorter than its cards: a card dragged past an
// edge scrolls the view while it stays there.
Item {
    id: root
    width: 400
    height: 300

    Flickable {
        id: view
        width: 400
        height: 300
        contentWidth: width
        contentHeight: grid.height

        SuperGrid {
            id: grid
            width: 400
            height: implicitHeight
            crossAxisCount: 2
            mainAxisSpacing: 16
            crossAxisSpacing: 16
            cardDelegate: Component {
                Rectangle {
                    property var entry
                    implicitHeight: 120
                    color: "#DDDDDD"
                }
            }
        }
    }

    TestCase {
        name: "SuperGridEdgeScroll"
        when: windowShown

        function init() {
            const entries = [];
            for (let i = 0; i < 12; ++i) {
                entries.push({ key: String(i), crossAxisCellCount: 1, mainAxisCellCount: 0 });
            }
            grid.setChildren(entries);
            view.contentY = 0;
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            grid.Window.window.update();
            waitForRendering(grid);
        }

        function test_aCardHeldPastTheBottomScrollsUntilItComesBack() {
            const card = findChild(grid, "superGridCard0");
            const start = card.mapToItem(root, card.width / 2, card.height / 2);
            mousePress(root, start.x, start.y);
            for (let y = start.y; y <= 280; y += 20) {
                mouseMove(root, start.x, y);
            }
            tryVerify(() => view.contentY > 40, 2000);
            // Sideways at the edge: still scrolling.
            mouseMove(root, start.x + 100, 280);
            const sideways = view.contentY;
            tryVerify(() => view.contentY > sideways, 1000);
            // Back inside: it stops.
            mouseMove(root, start.x, 150);
            wait(60);
            const stopped = view.contentY;
            wait(150);
            compare(view.contentY, stopped);
            // The dragged image stays under the pointer while the view moves.
            const image = findChild(grid, "dragImage");
            const underPointer = image.mapToItem(root, 0, 0);
            fuzzyCompare(underPointer.y, 150 - card.height / 2, 1);
            mouseRelease(root, start.x, 150);
            tryCompare(grid, "isTransformCompleted", true, 3000);
        }
    }
}
