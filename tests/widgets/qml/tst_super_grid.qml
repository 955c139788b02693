import QtQuick
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 500
    height: 400

    property int updates: 0

    SuperGrid {
        id: grid
        width: 432
        crossAxisCount: 4
        mainAxisSpacing: 16
        crossAxisSpacing: 16
        cardDelegate: Component {
            Rectangle {
                property var entry
                color: "#DDDDDD"
                Text { text: parent.entry ? parent.entry.key : "" }
            }
        }
        onUpdated: root.updates += 1
    }

    TestCase {
        name: "SuperGrid"
        when: windowShown

        function init() {
            grid.setChildren([
                { key: "1", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "2", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "3", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "4", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "5", crossAxisCellCount: 1, mainAxisCellCount: 1 },
            ]);
            root.updates = 0;
            waitForRendering(grid);
        }

        function keys(list) {
            return list.map(entry => entry.key);
        }

        function centre(index) {
            const card = findChild(grid, "superGridCard" + index);
            return card.mapToItem(root, card.width / 2, card.height / 2);
        }

        function test_cardThreeOntoCardOne() {
            const from = centre(2);
            const to = centre(0);
            mousePress(root, from.x, from.y);
            for (let step = 1; step <= 10; ++step) {
                mouseMove(root, from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10);
            }
            wait(450);
            mouseRelease(root, to.x, to.y);
            compare(keys(grid.currentChildren), ["3", "1", "2", "4", "5"]);
            compare(grid.isDropping, true);
            compare(root.updates, 0);
            // No input while the drop flies.
            const close = findChild(findChild(grid, "superGridCard1"), "close");
            compare(close.visible, false);
            tryCompare(grid, "isTransformCompleted", true, 3000);
            compare(root.updates, 1);
            compare(keys(grid.currentChildren), ["3", "1", "2", "4", "5"]);
        }

        function test_closeRemovesItsCardAfterAboutSixHundredMilliseconds() {
            const close = findChild(findChild(grid, "superGridCard1"), "close");
            mouseClick(close);
            wait(400);
            compare(grid.length, 5);
            compare(root.updates, 0);
            tryCompare(grid, "length", 4, 1000);
            compare(root.updates, 1);
            compare(keys(grid.currentChildren), ["1", "3", "4", "5"]);
        }

        function test_addAppendsAndReportsOnce() {
            grid.handleAdd({ key: "6", crossAxisCellCount: 2, mainAxisCellCount: 1 });
            compare(root.updates, 1);
            compare(grid.length, 6);
        }
    }
}
