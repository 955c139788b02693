// One order: a tinted header with the plan, number, amount and status, the
// creation time, and for a pending order its cancel and pay buttons.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    required property int index
    required property string label
    required property string numberLine
    required property string amount
    required property string statusText
    required property int tone
    required property string time
    required property bool pending
    required property bool actionsEnabled

    signal cancelRequested(int row)
    signal payRequested(int row)

    function toneColor(): color {
        switch (root.tone) {
        case OrderRecordModel.Pending:
            return root.colors.tertiary;
        case OrderRecordModel.Provisioning:
            return root.colors.primary;
        case OrderRecordModel.Cancelled:
            return root.colors.error;
        case OrderRecordModel.Done:
            return root.colors.secondary;
        default:
            return root.colors.outline;
        }
    }

    objectName: "orderCard_" + root.index
    implicitHeight: column.implicitHeight
    radius: 14
    clip: true
    color: root.colors.surfaceContainerLow
    border.color: root.colors.outlineVariant
    border.width: 1

    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 24
            color: Qt.alpha(root.colors.primary, 0.06)
            radius: root.radius

            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        objectName: "orderLabel"
                        Layout.fillWidth: true
                        text: root.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: root.colors.onSurface
                        font.family: Typography.titleMedium.family
                        font.pointSize: Typography.titleMedium.pointSize
                        font.weight: Font.Bold
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "orderNumber"
                        Layout.fillWidth: true
                        text: root.numberLine
                        elide: Text.ElideRight
                        color: root.colors.onSurfaceVariant
                        font: Typography.bodySmall
                    }
                }
                ColumnLayout {
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        objectName: "orderAmount"
                        Layout.alignment: Qt.AlignRight
                        text: root.amount
                        color: root.colors.onSurface
                        font.family: Typography.titleMedium.family
                        font.pointSize: Typography.titleMedium.pointSize
                        font.weight: Font.DemiBold
                    }
                    StatusChip {
                        objectName: "orderStatus"
                        Layout.alignment: Qt.AlignRight
                        text: root.statusText
                        tone: root.toneColor()
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 6
            KitIcon {
                name: "schedule"
                size: 16
                color: root.colors.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                objectName: "orderTime"
                Layout.fillWidth: true
                text: root.time
                elide: Text.ElideRight
                color: root.colors.onSurfaceVariant
                font: Typography.bodySmall
            }
        }

        Rectangle {
            visible: root.pending
            Layout.fillWidth: true
            implicitHeight: 1
            color: root.colors.outlineVariant
        }

        RowLayout {
            visible: root.pending
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            TextButton {
                objectName: "cancelOrder"
                enabled: root.actionsEnabled
                text: Tr.t("orderCancel")
                Material.foreground: root.colors.error
                onClicked: root.cancelRequested(root.index)
            }
            PrimaryButton {
                objectName: "payOrder"
                enabled: root.actionsEnabled
                text: Tr.t("orderPay")
                onClicked: root.payRequested(root.index)
            }
        }
    }
}
