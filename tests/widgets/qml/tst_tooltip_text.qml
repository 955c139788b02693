import QtQuick
import QtQuick.Controls
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 400
    height: 200

    TooltipText {
        id: cut
        y: 100
        width: 60
        text: "A text far wider than its sixty pixels"
    }

    TestCase {
        name: "TooltipText"
        when: windowShown

        // A shown item under `item` that reads `text`.
        function shows(item, text) {
            if (!item.visible) {
                return false;
            }
            if (item.text === text) {
                return true;
            }
            for (let i = 0; i < item.children.length; ++i) {
                if (shows(item.children[i], text)) {
                    return true;
                }
            }
            return false;
        }

        // Held, a cut text shows its whole text above it; let go, it hides.
        function test_aHeldCutTextShowsItsWholeText() {
            verify(cut.isCut);
            mousePress(cut, 10, 5);
            tryVerify(() => shows(Overlay.overlay, cut.text), 3000);
            mouseRelease(cut, 10, 5);
            tryVerify(() => !shows(Overlay.overlay, cut.text));
        }
    }
}
