// After an order request timed out and one matching unpaid order was
// found: the order (its name, period and amount, and when it was made)
// with Cancel and "Pay now". The buy page and the renew sheet ask it; any
// other way of closing answers no.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

CommonDialog {
    id: root

    // The buy page's or the renew sheet's model: foundOrderName,
    // foundOrderLine, foundOrderCreated and answerFoundOrder(bool).
    required property var model

    objectName: "dedicatedFoundOrderDialog"
    title: Tr.t("dedicatedOrderMaybeCreated")

    KitIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "receipt_long"
        size: 32
        color: root.colors.primary
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("dedicatedOrderMaybeCreatedBody")
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurfaceVariant
        bottomPadding: 12
    }
    Rectangle {
        width: parent.width
        height: orderLines.implicitHeight + 24
        radius: 12
        color: root.colors.surfaceContainerHighest

        Column {
            id: orderLines
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "dedicated-found-order-name"
                width: parent.width
                text: root.model.foundOrderName
                wrapMode: Text.Wrap
                font.family: Typography.bodyLarge.family
                font.pixelSize: Typography.bodyLarge.pixelSize
                font.weight: Font.Bold
                color: root.colors.onSurface
            }
            Text {
                textFormat: Text.PlainText
                objectName: "dedicated-found-order-line"
                width: parent.width
                text: root.model.foundOrderLine
                wrapMode: Text.Wrap
                font: Typography.bodyMedium
                color: root.colors.onSurface
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                visible: text.length > 0
                text: root.model.foundOrderCreated
                font: Typography.bodySmall
                color: root.colors.onSurfaceVariant
            }
        }
    }

    // Cancel first, the action last, as every dialog has them.
    actions: [
        TextButton {
            objectName: "dedicated-found-order-cancel"
            text: Tr.t("cancel")
            onClicked: root.model.answerFoundOrder(false)
        },
        TextButton {
            objectName: "dedicated-found-order-pay"
            text: Tr.t("dedicatedGoPay")
            onClicked: root.model.answerFoundOrder(true)
        }
    ]
}
