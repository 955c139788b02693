// The tooltip of a held text: its whole text above it, made by a loader
// with the text at creation while the text is held.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

ToolTip {
    y: -height - 4
    visible: true
}
