// A round check box; a change reports the new state through `toggledTo`.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Qel.Widgets

T.AbstractButton {
    id: root

    property var colors: Theme
    property bool value: false

    signal toggledTo(bool value)

    implicitWidth: 24
    implicitHeight: 24
    onClicked: root.toggledTo(!root.value)

    contentItem: Item {}
    background: Rectangle {
        radius: width / 2
        color: root.value ? root.colors.primary : "transparent"
        border.width: root.value ? 0 : 2
        border.color: root.colors.onSurfaceVariant
        antialiasing: true

        KitIcon {
            anchors.centerIn: parent
            visible: root.value
            name: "check"
            size: 16
            color: root.colors.onPrimary
        }
    }
}
