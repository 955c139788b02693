// A selectable row on a filled card: a tap acts, the round check box
// selects.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property bool isSelected: false
    property string title: ""

    signal selected()
    signal clicked()

    implicitHeight: card.implicitHeight + 8
    implicitWidth: card.implicitWidth + 32

    CommonCard {
        id: card
        x: 16
        y: 4
        width: root.width - 32
        colors: root.colors
        filled: true
        radius: 18
        pressable: true
        isSelected: root.isSelected
        onClicked: root.clicked()

        Item {
            implicitHeight: Math.max(Typography.bodyMediumHeight + 32, row.implicitHeight + 24)
            RowLayout {
                id: row
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.title
                    font: Typography.bodyLarge
                    color: card.foreground
                    elide: Text.ElideRight
                }
                CommonCheckBox {
                    colors: root.colors
                    value: root.isSelected
                    onToggledTo: root.selected()
                }
            }
        }
    }
}
