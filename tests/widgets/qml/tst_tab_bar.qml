import QtQuick
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 500
    height: 200

    property var reports: []

    CommonTabBar {
        id: bar
        x: 50
        y: 50
        width: 3 * 80 + 2 + 16
        values: ["rule", "global", "direct"]
        labels: ["Rule", "Global", "Direct"]
        groupValue: "rule"
        onChosen: value => root.reports.push(value)
    }

    TestCase {
        name: "CommonTabBar"
        when: windowShown

        function init() {
            root.reports = [];
            bar.groupValue = "rule";
        }

        function centre(index) {
            const segment = findChild(bar, "segment" + index);
            return segment.mapToItem(root, segment.width / 2, segment.height / 2);
        }

        function test_aTapReportsOnceAndTheThumbWaitsForTheParent() {
            const target = centre(1);
            mouseClick(root, target.x, target.y);
            compare(root.reports, ["global"]);
            compare(bar.highlighted, 0);
            bar.groupValue = "global";
            compare(bar.highlighted, 1);
        }

        function test_tappingTheSelectedSegmentReportsNothing() {
            const target = centre(0);
            mouseClick(root, target.x, target.y);
            compare(root.reports, []);
        }

        function test_aThumbDragToTheEndReportsOnceOnRelease() {
            const from = centre(0);
            const to = centre(2);
            mousePress(root, from.x, from.y);
            for (let step = 1; step <= 10; ++step) {
                mouseMove(root, from.x + (to.x + 200 - from.x) * step / 10, from.y);
            }
            compare(root.reports, []);
            compare(bar.highlighted, 2);
            mouseRelease(root, to.x + 200, from.y);
            compare(root.reports, ["direct"]);
        }

        function test_aReleaseSixtyPixelsOutsideReportsNothing() {
            const from = centre(1);
            mousePress(root, from.x, from.y);
            mouseMove(root, from.x, from.y + 20);
            mouseMove(root, from.x, bar.y + bar.height + 60);
            compare(bar.pressedIndex, -1);
            mouseRelease(root, from.x, bar.y + bar.height + 60);
            compare(root.reports, []);
        }
    }
}
