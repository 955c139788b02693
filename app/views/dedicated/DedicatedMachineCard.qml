// The card of one dedicated machine in the tab: flag, title and subtitle
// with the compact status chip, then its body: the stage bar (and the
// over-budget note) while set up, the traffic bar while running, or the
// reason it stopped or failed (a failed machine offers support). The
// whole card opens the machine. Everything comes from the tab's row.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

CommonCard {
    id: root

    required property var countryCode
    required property string title
    required property string subtitle
    required property string statusText
    required property string statusIcon
    required property int statusTone
    required property int body
    required property int stage
    required property bool overBudget
    required property real usageRatio
    required property int usageTone
    required property string usageText
    required property int reasonTone
    required property string reasonIcon
    required property string reasonText
    required property bool supportButton
    readonly property bool showsUsage: root.body === DedicatedCardBody.Usage
                                       || root.body === DedicatedCardBody.UsageAndReason
    readonly property bool showsReason: root.body === DedicatedCardBody.Reason
                                        || root.body === DedicatedCardBody.UsageAndReason

    signal opened()
    signal supportRequested()

    pressable: true
    onClicked: root.opened()

    Item {
        implicitHeight: column.implicitHeight + 32

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                DedicatedFlag {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    countryCode: root.countryCode
                    flagWidth: 32
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    spacing: 2

                    Text {
                        textFormat: Text.PlainText
                        objectName: "machineTitle"
                        Layout.fillWidth: true
                        text: root.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Typography.titleMedium.family
                        font.pointSize: Typography.titleMedium.pointSize
                        font.weight: Font.Bold
                        color: Theme.onSurface
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "machineSubtitle"
                        Layout.fillWidth: true
                        visible: root.subtitle.length > 0
                        text: root.subtitle
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        font: Typography.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                DedicatedStatusChip {
                    Layout.alignment: Qt.AlignTop
                    text: root.statusText
                    icon: root.statusIcon
                    tone: root.statusTone
                    compact: true
                }
            }
            DedicatedStageBar {
                Layout.fillWidth: true
                visible: root.body === DedicatedCardBody.Setup
                stage: root.stage
            }
            Text {
                textFormat: Text.PlainText
                objectName: "slowNote"
                Layout.fillWidth: true
                visible: root.body === DedicatedCardBody.Setup && root.overBudget
                text: Tr.t("dedicatedSlowerThanUsual")
                wrapMode: Text.Wrap
                font: Typography.bodySmall
                color: Theme.tertiary
            }
            DedicatedUsageBar {
                Layout.fillWidth: true
                visible: root.showsUsage
                ratio: root.usageRatio
                tone: root.usageTone
                label: root.usageText
                compact: true
                showLabel: true
            }
            DedicatedReasonBox {
                Layout.fillWidth: true
                visible: root.showsReason
                tone: root.reasonTone
                icon: root.reasonIcon
                text: root.reasonText
                actionText: root.supportButton ? Tr.t("dedicatedContactSupport") : ""
                onActionTriggered: root.supportRequested()
            }
        }
    }
}
