// The kit's scroll bar: 6 wide with round ends, draggable; `thumbVisibility`
// and `trackVisibility` keep thumb and track shown when not scrolling.

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

ScrollBar {
    id: root

    property var colors: Theme
    property bool thumbVisibility: false
    property bool trackVisibility: false

    policy: root.thumbVisibility ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: Qt.alpha(root.colors.onSurfaceVariant, root.pressed ? 0.7 : 0.5)
        opacity: root.policy === ScrollBar.AlwaysOn || root.active ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 200
            }
        }
    }
    background: Rectangle {
        implicitWidth: 6
        radius: 3
        color: Qt.alpha(root.colors.onSurface, 0.06)
        visible: root.trackVisibility
    }
}
