// One added rule: its line in the monospaced face on a filled card with a
// check box; a tap edits the rule, the check box selects it, a long press
// lets the list drag it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    required property string ruleId
    required property string value
    required property bool isSelected
    // The surface that takes the presses, for a drag handler of the list.
    readonly property Item pressSurface: card

    signal selected(string ruleId)
    signal edit(string ruleId, string value)
    // A press began; it was held long enough to be dragged; it ended with
    // a release (a press taken over by a drag ends without one).
    signal pressStarted()
    signal longPressed()
    signal pressEnded()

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
        onPressed: root.pressStarted()
        onPressAndHold: root.longPressed()
        onReleased: root.pressEnded()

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
                    text: root.value
                    font.family: Typography.monoFamily
                    font.pointSize: Typography.bodyMedium.pointSize
                    color: card.foreground
                    wrapMode: Text.Wrap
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
