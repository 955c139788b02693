// The payment page: the order, the steps, the balance, the methods, the
// hint and "Pay now"; while a gateway payment is awaited, a card that says
// so above them.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The route's arguments.
    property string tradeNo: ""
    property real amount: 0
    property string name: ""
    property string kind: "plan"
    // Only for a renewal.
    property var machineId: null
    readonly property PurchasePaymentModel model: payment

    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.foreground: root.colors.onSurface
    objectName: "purchasePaymentPage"
    title: Tr.t("paymentTitle")

    PurchasePaymentModel {
        id: payment
        context: root.context
        tradeNo: root.tradeNo
        amount: root.amount
        orderName: root.name
        kind: root.kind
        machineId: root.machineId
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.model.loading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !root.model.loading
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: scroller
                anchors.fill: parent
                contentHeight: cards.implicitHeight + 32
                clip: true

                ColumnLayout {
                    id: cards
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12

                    AwaitingPaymentCard {
                        Layout.fillWidth: true
                        visible: root.model.awaitingPayment
                        checking: root.model.checking
                        onReopenRequested: root.model.reopenGateway()
                        onCheckRequested: root.model.checkPayment()
                    }
                    DetailCard {
                        Layout.fillWidth: true
                        title: root.model.orderNoText
                        onTitleTapped: root.model.copyOrderNo()
                        TextButton {
                            objectName: "copyOrderNo"
                            text: Tr.t("paymentCopyOrderNo")
                            onClicked: root.model.copyOrderNo()
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: root.model.name
                            wrapMode: Text.Wrap
                            font.family: Typography.titleMedium.family
                            font.pixelSize: Typography.titleMedium.pixelSize
                            font.bold: true
                            color: Theme.onSurface
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "orderAmount"
                            text: root.model.amountText
                            font.family: Typography.titleLarge.family
                            font.pixelSize: Typography.titleLarge.pixelSize * 1.3
                            font.bold: true
                            color: Theme.primary
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "\u2714 " + root.model.firstStepText
                            font: Typography.labelMedium
                            color: Theme.primary
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "\u25C9 " + Tr.t("paymentStepMethod")
                            font: Typography.labelMedium
                            color: Theme.onSurface
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "\u25CB " + Tr.t("paymentStepDone")
                            font: Typography.labelMedium
                            color: Theme.onSurfaceVariant
                        }
                    }
                    Rectangle {
                        objectName: "balanceCard"
                        Layout.fillWidth: true
                        visible: root.model.showBalanceCard
                        implicitHeight: balanceColumn.implicitHeight + 24
                        radius: 14
                        color: root.model.useBalance ? Theme.primaryContainer : Theme.surfaceContainer
                        border.width: root.model.useBalance ? 2 : 0
                        border.color: Theme.primary

                        TapHandler {
                            onTapped: root.model.toggleUseBalance()
                        }
                        ColumnLayout {
                            id: balanceColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.margins: 12
                            RowLayout {
                                Layout.fillWidth: true
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    // The texts fill the column, so that it takes the
                                    // row's room and the switch stands at the end.
                                    Text {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: Tr.t("balanceUseBalance")
                                        wrapMode: Text.Wrap
                                        font: Typography.titleSmall
                                        color: root.model.useBalance ? Theme.onPrimaryContainer : Theme.onSurface
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: root.model.balanceSubtitle
                                        wrapMode: Text.Wrap
                                        font: Typography.bodySmall
                                        color: root.model.useBalance ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                                    }
                                }
                                Switch {
                                    objectName: "balanceSwitch"
                                    checked: root.model.useBalance
                                    onToggled: root.model.useBalance = checked
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                visible: root.model.balanceLineText !== ""
                                text: root.model.balanceLineText
                                wrapMode: Text.Wrap
                                font: Typography.bodySmall
                                color: root.model.useBalance ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "balanceBlockedHint"
                        Layout.fillWidth: true
                        visible: root.model.showBalanceBlockedHint
                        text: "\u24D8 " + Tr.t("balanceBelowMinHint")
                        wrapMode: Text.Wrap
                        font: Typography.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: root.model.gatewayRequired
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            text: Tr.t("paymentSelectMethod")
                            font: Typography.titleSmall
                            color: Theme.onSurface
                        }
                        Repeater {
                            model: root.model.methods
                            delegate: PaymentMethodCard {
                                Layout.fillWidth: true
                                onChosen: id => root.model.selectMethod(id)
                            }
                        }
                        StoreEmptyStatus {
                            Layout.fillWidth: true
                            implicitHeight: 200
                            visible: !root.model.hasMethods
                            label: Tr.t("paymentNoMethods")
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: "\u{1F6E1} " + root.model.paymentHint
                        wrapMode: Text.Wrap
                        font: Typography.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            PullToRefresh {
                target: scroller
                refreshing: root.model.refreshing
                onRefreshRequested: root.model.refreshMethods()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 24
            color: Theme.surfaceContainer

            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.margins: 12
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                // The texts take what the button leaves (none of theirs
                // pushes it), so that it never moves under the pointer.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.minimumWidth: 0
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        objectName: "dueLabel"
                        Layout.fillWidth: true
                        text: root.model.dueLabel
                        elide: Text.ElideRight
                        font: Typography.labelMedium
                        color: Theme.onSurfaceVariant
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "dueAmount"
                        Layout.fillWidth: true
                        text: root.model.dueText
                        elide: Text.ElideRight
                        font: Typography.titleLarge
                        color: Theme.primary
                    }
                }
                PrimaryButton {
                    objectName: "payNow"
                    // One width whatever it shows (its label, a spinner) and
                    // whatever the texts beside it say.
                    Layout.preferredWidth: Math.max(140, Math.ceil(payLabel.advanceWidth) + 48)
                    Layout.minimumWidth: Layout.preferredWidth
                    Layout.maximumWidth: Layout.preferredWidth
                    enabled: root.model.payEnabled
                    text: root.model.payBusy ? "" : Tr.t("paymentPayNow")
                    onClicked: root.model.pay()
                    TextMetrics {
                        id: payLabel
                        font: Typography.labelLarge
                        text: Tr.t("paymentPayNow")
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: root.model.payBusy
                        running: visible
                    }
                }
            }
        }
    }
}
