// One plan of the purchase page: name, badge, description, lowest price,
// the traffic, speed and device chips, one chip per price, and the two
// buttons; the card and both buttons open the plan.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    required property string name
    required property bool recommended
    required property string content
    required property string lowestPrice
    required property string trafficChip
    required property string speedChip
    required property string deviceChip
    required property var priceChips

    signal opened

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: root.colors.surfaceContainer

    TapHandler {
        onTapped: root.opened()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.name
                    font: Typography.titleMedium
                    color: root.colors.onSurface
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    visible: root.recommended
                    text: Tr.t("purchaseYearlyRecommended")
                    font: Typography.labelSmall
                    color: root.colors.primary
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    visible: root.content !== ""
                    text: root.content
                    // The description's lines (a list reads one item a line).
                    maximumLineCount: 6
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    font: Typography.bodySmall
                    color: root.colors.onSurfaceVariant
                }
            }
            ColumnLayout {
                visible: root.lowestPrice !== ""
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignRight
                    text: root.lowestPrice
                    font: Typography.titleLarge
                    color: root.colors.primary
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignRight
                    text: Tr.t("purchaseFrom")
                    font: Typography.labelSmall
                    color: root.colors.onSurfaceVariant
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            CommonChip {
                label: root.trafficChip
            }
            CommonChip {
                label: root.speedChip
            }
            CommonChip {
                label: root.deviceChip
            }
            Repeater {
                model: root.priceChips
                delegate: CommonChip {
                    required property string modelData
                    label: modelData
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton {
                objectName: "viewDetail"
                text: Tr.t("purchaseViewDetail")
                onClicked: root.opened()
            }
            PrimaryButton {
                objectName: "choosePlan"
                text: Tr.t("purchaseSelectPlan")
                onClicked: root.opened()
            }
        }
    }
}
