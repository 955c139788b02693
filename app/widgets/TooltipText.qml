// A one-line text that, when it does not fit, offers its full text in a
// tooltip above it on a long press.

import QtQuick
import QtQuick.Controls.Material

Text {
    id: root

    readonly property bool isCut: root.truncated

    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    ToolTip {
        id: tip
        y: -height - 4
        text: root.text
        visible: false
    }
    TapHandler {
        enabled: root.isCut
        onLongPressed: tip.visible = true
        onPressedChanged: {
            if (!pressed) {
                tip.visible = false;
            }
        }
    }
}
