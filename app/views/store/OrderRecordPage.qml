// The orders page: the signed-in user's orders as cards, newest as the
// panel lists them; a sign-in hint when signed out. The list, its failure
// and its empty state can all be pulled down to refresh.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    readonly property OrderRecordModel model: orders
    readonly property bool signedOut: orders.screen === OrderRecordModel.SignedOut

    // The controls follow the scheme and its accent.
    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.accent: root.colors.primary
    Material.foreground: root.colors.onSurface
    objectName: "orderRecordPage"
    title: Tr.t("orderTitle")
    actions: [
        ToolButton {
            objectName: "refreshOrders"
            visible: !root.signedOut
            contentItem: KitIcon {
                name: "refresh"
                size: 24
                color: root.colors.onSurface
            }
            onClicked: orders.refresh()
        }
    ]

    OrderRecordModel {
        id: orders
        context: root.context
    }

    ColumnLayout {
        objectName: "ordersSignedOut"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: root.signedOut
        spacing: 8

        KitIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "person_off"
            size: 64
            color: root.colors.outline
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Tr.t("orderNotLoggedIn")
            color: root.colors.onSurface
            font: Typography.titleMedium
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Tr.t("orderLoginToView")
            color: root.colors.onSurfaceVariant
            font: Typography.bodyMedium
        }
    }

    Flickable {
        id: list
        objectName: "ordersList"
        anchors.fill: parent
        visible: !root.signedOut
        boundsBehavior: Flickable.DragOverBounds
        contentHeight: cards.implicitHeight + 24
        ScrollBar.vertical: CommonScrollBar {}

        ColumnLayout {
            id: cards
            x: 16
            y: 12
            width: list.width - 32
            spacing: 10

            // The centred states, as tall as the view so they pull like a list.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: orders.screen === OrderRecordModel.List ? 0 : list.height - 24
                visible: orders.screen !== OrderRecordModel.List

                BusyIndicator {
                    objectName: "ordersLoading"
                    anchors.centerIn: parent
                    visible: orders.screen === OrderRecordModel.Loading
                    running: visible
                }
                ColumnLayout {
                    objectName: "ordersFailed"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, 360)
                    visible: orders.screen === OrderRecordModel.Failed
                    spacing: 8

                    KitIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "cloud_off"
                        size: 64
                        color: root.colors.outline
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "ordersErrorTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: orders.errorTitle
                        color: root.colors.onSurface
                        font: Typography.titleMedium
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Tr.t("orderPullToRetry")
                        color: root.colors.onSurfaceVariant
                        font: Typography.bodyMedium
                    }
                    TonalButton {
                        objectName: "retryOrders"
                        Layout.alignment: Qt.AlignHCenter
                        icon.source: ""
                        text: Tr.t("orderRetry")
                        onClicked: orders.refresh()
                    }
                }
                ColumnLayout {
                    objectName: "ordersEmpty"
                    anchors.centerIn: parent
                    visible: orders.screen === OrderRecordModel.Empty
                    spacing: 16

                    DataEmptyIllustration {
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        text: Tr.t("orderEmpty")
                        color: Qt.alpha(root.colors.onSurface, 0.8)
                        font.family: Typography.titleMedium.family
                        font.pointSize: Typography.titleMedium.pointSize
                        font.weight: Font.Bold
                    }
                }
            }

            Repeater {
                objectName: "orderCards"
                model: orders.screen === OrderRecordModel.List ? orders : null
                delegate: OrderCard {
                    Layout.fillWidth: true
                    onCancelRequested: row => orders.cancelOrder(row)
                    onPayRequested: row => orders.payOrder(row)
                }
            }
        }
    }

    PullToRefresh {
        target: list
        refreshing: orders.refreshing
        onRefreshRequested: orders.refresh()
    }
}
