// The whole type of a proxy card whose type line is cut, shown above it
// while the card is held.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

ToolTip {
    y: -height - 4
    visible: true
}
