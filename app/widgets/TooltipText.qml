// A one-line text that, when it does not fit, offers its full text in a
// tooltip above it on a long press. The tooltip is made only while shown:
// lists hold many of these texts.

import QtQuick
import QtQuick.Controls.Material

Text {
    id: root

    readonly property bool isCut: root.truncated

    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    Loader {
        id: tip
        active: false
        sourceComponent: ToolTip {
            y: -height - 4
            text: root.text // qmllint disable unqualified
            visible: true
        }
    }
    TapHandler {
        enabled: root.isCut
        onLongPressed: tip.active = true
        onPressedChanged: {
            if (!pressed) {
                tip.active = false;
            }
        }
    }
}
