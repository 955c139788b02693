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

        // The grid's dwell, drop and removal follow its animations: they run
        // at their real speed here.
        function initTestCase() {
            KitRules.motion = 1;
        }

        function cleanupTestCase() {
            KitRules.motion = 0;
        }

        function init() {
            grid.setChildren([
                { key: "1", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "2", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "3", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "4", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                { key: "5", crossAxisCellCount: 1, mainAxisCellCount: 1 },
            ]);
            root.updates = 0;
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            grid.Window.window.update();
            waitForRendering(grid);
        }

        function keys(list) {
            return list.map(entry => entry.key);
        }

        function centre(index) {
            const card = findChild(grid, "superGridCard" + index);
            return card.mapToItem(root, card.width / 2, card.height / 2);
        }

        // Drags the card at `fromIndex` onto the one at `toIndex`, holds it
        // there for `hold` ms (past the 300 ms hover by default) and lets go.
        function dragCard(fromIndex, toIndex, hold = 450) {
            const from = centre(fromIndex);
            const to = centre(toIndex);
            mousePress(root, from.x, from.y);
            for (let step = 1; step <= 10; ++step) {
                mouseMove(root, from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10);
            }
            wait(hold);
            mouseRelease(root, to.x, to.y);
        }

        function test_cardThreeOntoCardOne() {
            dragCard(2, 0);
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

        function test_noInputWhileDropping() {
            dragCard(2, 0);
            verify(grid.isDropping);
            for (let index = 0; index < 5; ++index) {
                compare(findChild(findChild(grid, "superGridCard" + index), "close").visible, false);
            }
            // A tap where a close button sits and a second drag, both while
            // the first card still flies: neither removes nor moves a card.
            const close = findChild(findChild(grid, "superGridCard4"), "close");
            const spot = close.mapToItem(root, close.width / 2, close.height / 2);
            mouseClick(root, spot.x, spot.y);
            dragCard(3, 4, 0);
            verify(grid.isDropping, "the drop outlasts the taps");
            tryCompare(grid, "isTransformCompleted", true, 3000);
            compare(root.updates, 1);
            compare(keys(grid.currentChildren), ["3", "1", "2", "4", "5"]);
            wait(700);
            compare(grid.length, 5);
            compare(root.updates, 1);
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
