// The whole type of a proxy card whose type line is cut, shown above it
// while the card is held.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

ToolTip {
    id: root

    y: -height - 4
    visible: true

    // The style's text, as plain text: the type comes from a profile or the core.
    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        wrapMode: Text.Wrap
        color: root.Material.foreground
    }
}
