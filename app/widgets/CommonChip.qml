// A chip: an action chip whose press acts, or a deletable chip whose delete
// control acts (a press elsewhere on it does nothing).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    property string label: ""
    property string avatar: ""
    property bool deletable: false

    signal activated()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 32
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: root.colors.outlineVariant
    antialiasing: true

    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        KitIcon {
            visible: root.avatar.length > 0
            name: root.avatar
            size: 18
            color: root.colors.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            leftPadding: 4
            rightPadding: 4
            text: root.label
            font: Typography.labelLarge
            color: root.colors.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        KitIcon {
            visible: root.deletable
            name: "close"
            size: 18
            color: root.colors.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
            TapHandler {
                onTapped: root.activated()
            }
        }
    }
    TapHandler {
        enabled: !root.deletable
        onTapped: root.activated()
    }
}
