// A setting choice as a card: an icon and a label.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonCard {
    id: root

    property string label: ""
    property string iconName: ""

    pressable: true

    Item {
        implicitWidth: row.implicitWidth + 24
        implicitHeight: row.implicitHeight + 24
        Row {
            id: row
            x: 12
            y: 12
            spacing: 8
            KitIcon {
                name: root.iconName
                color: root.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: root.label
                font: Typography.bodyMedium
                color: root.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
