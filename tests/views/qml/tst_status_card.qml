import QtQuick
import QtTest
import Qel
import Qel.TestSupport

Item {
    id: root
    width: 800
    height: 200

    StatusMessageCard {
        id: card
        x: 150
        y: 20
        width: 500
        height: implicitHeight
    }

    TestCase {
        name: "StatusCardSwipe"
        when: windowShown

        // Two messages, the first on display: the clock is held so the 3 s
        // of the first last as long as the test needs.
        function showTwo(tag) {
            Harness.holdClock(true);
            // What earlier tests raised runs out first.
            for (let i = 0; i < 20 && Root.messages.currentId !== ""; ++i) {
                Harness.advance(3000);
            }
            compare(Root.messages.currentId, "");
            Controller.showNotice("First " + tag);
            Controller.showNotice("Second " + tag);
            tryCompare(Root.messages, "currentText", "First " + tag);
        }

        function cleanup() {
            // Let what is left run out.
            Harness.advance(6000);
            tryCompare(Root.messages, "currentId", "");
            Harness.holdClock(false);
        }

        // A drag in steps of 10 px, `stepDelay` ms apart (20: 500 px/s, a
        // swipe and not a fling); in the window's coordinates, as the card
        // moves under the pointer.
        function drag(distance, stepDelay) {
            const y = card.y + card.height / 2;
            const startX = card.x + card.width / 2;
            mousePress(root, startX, y);
            const steps = Math.max(1, Math.ceil(Math.abs(distance) / 10));
            for (let i = 1; i <= steps; ++i) {
                mouseMove(root, startX + distance * i / steps, y, stepDelay);
            }
            mouseRelease(root, startX + distance, y, Qt.LeftButton, Qt.NoModifier, stepDelay);
        }

        function test_aDragPastTheThresholdTakesTheMessageAwayAndShowsTheNext_data() {
            return [
                { tag: "right", distance: 260, stepDelay: 20 },
                { tag: "left", distance: -260, stepDelay: 20 },
                // Short, but released at 10,000 px/s.
                { tag: "fling", distance: 80, stepDelay: 1 },
            ];
        }

        function test_aDragPastTheThresholdTakesTheMessageAwayAndShowsTheNext(data) {
            showTwo(data.tag);
            drag(data.distance, data.stepDelay);
            // The next is shown at once, without waiting for the first's time.
            tryCompare(Root.messages, "currentText", "Second " + data.tag);
            compare(card.swipeOffset, 0);
            compare(card.opacity, 1);
        }

        function test_aDragShortOfTheThresholdSpringsTheCardBack() {
            showTwo("short");
            drag(120, 20);
            tryCompare(card, "swipeOffset", 0);
            compare(Root.messages.currentText, "First short");
        }

        function test_aTouchpadScrollSidewaysDismissesPastTheThresholdOnly_data() {
            return [
                // Pixel deltas as a touchpad sends them, ending its gesture.
                { tag: "past", pixels: 220, dismissed: true },
                { tag: "short", pixels: 120, dismissed: false },
            ];
        }

        function test_aTouchpadScrollSidewaysDismissesPastTheThresholdOnly(data) {
            showTwo(data.tag);
            const steps = data.pixels / 20;
            for (let i = 0; i < steps; ++i) {
                mouseWheel(card, card.width / 2, card.height / 2, 60, 0);
            }
            if (data.dismissed) {
                tryCompare(Root.messages, "currentText", "Second " + data.tag);
            } else {
                verify(card.swipeOffset > 0);
                compare(Root.messages.currentText, "First " + data.tag);
            }
        }
    }
}
