// The welcome card of an empty conversation, with four topic chips that
// fill the input (nothing is sent).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    signal topicChosen(string text)

    objectName: "support-empty-state"
    implicitHeight: column.implicitHeight + 48
    radius: 16
    color: Theme.secondaryContainer

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 12

        KitIcon {
            name: "support_agent"
            size: 32
            color: Theme.primary
        }
        Text {
            textFormat: Text.PlainText
            text: Tr.t("supportWelcomeTitle")
            font.bold: true
            font.pixelSize: Typography.titleMedium.pixelSize
            color: Theme.onSecondaryContainer
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Tr.t("supportWelcomeBody")
            font: Typography.bodyMedium
            color: Theme.onSecondaryContainer
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [["support-topic-connect", "supportTopicConnect"], ["support-topic-payment", "supportTopicPayment"],
                    ["support-topic-plan", "supportTopicPlan"], ["support-topic-other", "supportTopicOther"]]
                delegate: CommonChip {
                    id: chip
                    required property var modelData
                    objectName: chip.modelData[0]
                    label: Tr.t(chip.modelData[1])
                    onActivated: root.topicChosen(chip.label)
                }
            }
        }
    }
}
