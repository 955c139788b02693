// The main button of an account form, the kit's filled button: its label
// (with an optional icon), or a spinner while the form's operation runs,
// when it cannot be pressed.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

FilledButton {
    id: root

    property bool busy: false

    enabled: !root.busy
    implicitHeight: 48
    Accessible.name: root.text

    contentItem: Item {
        implicitHeight: 24
        BusyIndicator {
            objectName: "spinner"
            anchors.centerIn: parent
            width: 24
            height: 24
            running: root.busy
            visible: root.busy
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            visible: !root.busy
            KitIcon {
                visible: root.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                color: Theme.onPrimary
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: Typography.labelLarge
                color: Theme.onPrimary
            }
        }
    }
}
