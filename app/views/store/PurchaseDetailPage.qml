// The plan detail page: the plan, its billing periods, the coupon, the
// payment summary and "Buy now".
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The plan as its Plan.toJson map (the route's argument).
    property var plan: ({})
    readonly property PurchaseDetailModel model: detail

    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.foreground: root.colors.onSurface
    objectName: "purchaseDetailPage"
    title: Tr.t("planDetailTitle")

    PurchaseDetailModel {
        id: detail
        context: root.context
        plan: root.plan
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: cards.implicitHeight + 32
            clip: true

            ColumnLayout {
                id: cards
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                DetailCard {
                    Layout.fillWidth: true
                    title: root.model.planName
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: root.model.trafficDeviceText
                        wrapMode: Text.Wrap
                        font: Typography.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                }
                DetailCard {
                    Layout.fillWidth: true
                    title: Tr.t("planDetailSelectPeriod")
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 8
                        rowSpacing: 8
                        Repeater {
                            model: root.model.periods
                            delegate: PeriodTile {
                                Layout.fillWidth: true
                                onChosen: key => root.model.selectPeriod(key)
                            }
                        }
                    }
                }
                DetailCard {
                    Layout.fillWidth: true
                    title: Tr.t("planDetailUseCoupon") + (root.model.couponOpen ? "  \u25B4" : "  \u25BE")
                    onTitleTapped: root.model.toggleCoupon()
                    RowLayout {
                        Layout.fillWidth: true
                        visible: root.model.couponOpen
                        TextField {
                            objectName: "couponField"
                            Layout.fillWidth: true
                            placeholderText: Tr.t("planDetailCouponHint")
                            text: root.model.couponText
                            onTextEdited: root.model.couponText = text
                        }
                        TonalButton {
                            objectName: "applyCoupon"
                            enabled: !root.model.verifying
                            text: root.model.verifying ? Tr.t("planDetailVerifying") : Tr.t("planDetailVerify")
                            onClicked: root.model.verifyCoupon()
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "couponApplied"
                        visible: root.model.couponAppliedText !== ""
                        text: "\u2714 " + root.model.couponAppliedText
                        font: Typography.bodyMedium
                        color: Theme.primary
                    }
                }
                DetailCard {
                    Layout.fillWidth: true
                    title: Tr.t("planDetailPaymentSummary")
                    SummaryRow {
                        Layout.fillWidth: true
                        label: Tr.t("planDetailOrderAmount")
                        value: root.model.orderAmountText
                    }
                    SummaryRow {
                        Layout.fillWidth: true
                        label: Tr.t("planDetailDiscount")
                        value: root.model.discountText
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.outlineVariant
                    }
                    SummaryRow {
                        objectName: "payableRow"
                        Layout.fillWidth: true
                        label: Tr.t("amountPayable")
                        value: root.model.payableText
                        bold: true
                    }
                }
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
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        text: root.model.bottomCaption
                        font: Typography.labelMedium
                        color: Theme.onSurfaceVariant
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "bottomAmount"
                        text: root.model.payableText
                        font: Typography.titleLarge
                        color: Theme.primary
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "savedText"
                        visible: root.model.savedText !== ""
                        text: root.model.savedText
                        font: Typography.labelSmall
                        color: Theme.tertiary
                    }
                }
                PrimaryButton {
                    objectName: "buyNow"
                    enabled: root.model.canBuy
                    text: root.model.purchasing ? "" : Tr.t("planDetailBuyNow")
                    onClicked: root.model.purchase()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: root.model.purchasing
                        running: visible
                    }
                }
            }
        }
    }
}
