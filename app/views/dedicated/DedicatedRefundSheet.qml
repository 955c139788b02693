// The refund sheet of a machine: the quote (a spinner, the load error with
// Retry, the reason no refund is possible, or the breakdown with its
// warning) and "Confirm refund". The model closes the sheet with the
// refunded amount; while the refund runs the sheet cannot be closed.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

DedicatedSheetFrame {
    id: root

    required property DedicatedRefundSheetModel model

    objectName: "dedicatedRefundSheet"
    busy: root.model.busy

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("dedicatedRefundTitle")
        font: Typography.titleLarge
        color: Theme.onSurface
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: root.model.label
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: Theme.onSurfaceVariant
    }

    // Loading.
    Item {
        width: parent.width
        height: 40 + 48 + 40
        visible: root.model.loading
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    // The quote could not be loaded.
    Column {
        objectName: "dedicated-refund-load-error"
        width: parent.width
        visible: root.model.loadFailed
        spacing: 12
        topPadding: 16
        bottomPadding: 16

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud_off"
            size: 40
            color: Theme.onSurfaceVariant
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("dedicatedLoadFailedHint")
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: Theme.onSurfaceVariant
        }
        TonalButton {
            objectName: "dedicated-refund-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.t("dedicatedRetry")
            onClicked: root.model.retry()
        }
    }

    // No refund is possible.
    Column {
        objectName: "dedicated-refund-denied"
        width: parent.width
        visible: root.model.denied
        spacing: 12

        Rectangle {
            width: parent.width
            height: deniedRow.implicitHeight + 24
            radius: 12
            color: Theme.surfaceContainerHighest

            RowLayout {
                id: deniedRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                KitIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "info"
                    color: Theme.onSurfaceVariant
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "dedicated-refund-deny-text"
                    Layout.fillWidth: true
                    text: root.model.denyText
                    wrapMode: Text.Wrap
                    font: Typography.bodyMedium
                    color: Theme.onSurface
                }
            }
        }
        TonalButton {
            objectName: "dedicated-refund-ok"
            width: parent.width
            text: Tr.t("ok")
            onClicked: root.model.cancel()
        }
    }

    // The breakdown and the confirmation.
    Column {
        objectName: "dedicated-refund-quote"
        width: parent.width
        visible: root.model.quoted
        spacing: 12

        Rectangle {
            width: parent.width
            height: lines.implicitHeight + 24
            radius: 12
            color: Theme.surfaceContainerHighest

            Column {
                id: lines
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 8

                DedicatedBreakdownLine {
                    objectName: "dedicated-refund-paid"
                    width: parent.width
                    label: Tr.t("dedicatedRefundPaid")
                    value: root.model.paidText
                }
                DedicatedBreakdownLine {
                    objectName: "dedicated-refund-used"
                    width: parent.width
                    label: root.model.usedLabel
                    value: root.model.usedText
                }
                DedicatedBreakdownLine {
                    objectName: "dedicated-refund-fee"
                    width: parent.width
                    label: Tr.t("dedicatedRefundSetupFee")
                    value: root.model.feeText
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.outlineVariant
                }
                DedicatedBreakdownLine {
                    objectName: "dedicated-refund-back"
                    width: parent.width
                    label: Tr.t("dedicatedRefundBack")
                    value: root.model.refundText
                    strong: true
                }
            }
        }
        Rectangle {
            width: parent.width
            height: warningRow.implicitHeight + 24
            radius: 12
            color: Theme.errorContainer

            RowLayout {
                id: warningRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                KitIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "warning"
                    color: Theme.onErrorContainer
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Tr.t("dedicatedRefundWarning")
                    wrapMode: Text.Wrap
                    font: Typography.bodySmall
                    color: Theme.onErrorContainer
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-refund-error"
            width: parent.width
            visible: text.length > 0
            text: root.model.error
            wrapMode: Text.Wrap
            font: Typography.bodySmall
            color: Theme.error
        }
        RowLayout {
            width: parent.width
            spacing: 12

            OutlinedButton {
                objectName: "dedicated-refund-cancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !root.model.busy
                text: Tr.t("dedicatedRefundCancel")
                onClicked: root.model.cancel()
            }
            // Filled in the error colour: the refund cannot be undone.
            FilledButton {
                id: confirm
                objectName: "dedicated-refund-confirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !root.model.busy
                text: Tr.t("dedicatedRefundConfirm")
                onClicked: root.model.confirm()
                contentItem: Item {
                    implicitHeight: 20
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        visible: root.model.busy
                        running: visible
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: !root.model.busy
                        text: confirm.text
                        font: Typography.labelLarge
                        color: Theme.onError
                    }
                }
                background: Rectangle {
                    implicitHeight: 44
                    radius: height / 2
                    color: confirm.enabled ? Theme.error : Qt.alpha(Theme.onSurface, 0.12)
                }
            }
        }
    }
}
