// A one-line text that, when it does not fit, offers its full text in a
// tooltip above it on a long press. The tooltip is made only while shown:
// lists hold many of these texts.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

Text {
    id: root
    textFormat: Text.PlainText

    readonly property bool isCut: root.truncated

    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    Loader {
        id: tip
        active: false
    }
    TapHandler {
        enabled: root.isCut
        onLongPressed: {
            tip.setSource(Qt.resolvedUrl("HeldToolTip.qml"), { text: root.text });
            tip.active = true;
        }
        onPressedChanged: {
            if (!pressed) {
                tip.active = false;
            }
        }
    }
}
