// One added rule: its line in the monospaced face on a filled card with a
// check box; a tap edits the rule, the check box selects it.
import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    required property string ruleId
    required property string value
    required property bool isSelected

    signal selected(string ruleId)
    signal edit(string ruleId, string value)

    implicitHeight: card.implicitHeight + 8

    CommonCard {
        id: card
        x: 16
        y: 4
        width: root.width - 32
        filled: true
        radius: 18
        pressable: true
        isSelected: root.isSelected
        onClicked: root.edit(root.ruleId, root.value)

        Item {
            implicitHeight: Math.max(Typography.bodyMediumHeight + 32, row.implicitHeight + 24)

            RowLayout {
                id: row
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter

                Text {
                    Layout.fillWidth: true
                    text: root.value
                    font.family: Typography.monoFamily
                    font.pointSize: Typography.bodyMedium.pointSize
                    color: card.foreground
                    wrapMode: Text.WrapAnywhere
                }
                CommonCheckBox {
                    objectName: "check"
                    value: root.isSelected
                    onToggledTo: root.selected(root.ruleId)
                }
            }
        }
    }
}
