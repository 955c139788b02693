// The tooltip of a held text: its whole text above it, made by a loader
// with the text at creation while the text is held.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

ToolTip {
    id: root

    y: -height - 4
    visible: true

    // The style's text, as plain text: the held text comes from a profile or the core.
    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        wrapMode: Text.Wrap
        color: root.Material.foreground
    }
}
