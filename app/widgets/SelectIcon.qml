// The check-mark badge of a selected choice: a circle in the inverse
// primary colour holding a check mark.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme

    implicitWidth: 24
    implicitHeight: 24
    radius: width / 2
    color: root.colors.inversePrimary

    KitIcon {
        anchors.centerIn: parent
        name: "check"
        size: 16
        color: root.colors.onPrimaryContainer
    }
}
