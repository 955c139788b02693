// The store's home page: the segment bar, then the shared plans (header
// card and plan cards, pull to refresh) or the dedicated nodes. The header
// card stays above the plans in the wide view; in the narrow one it scrolls
// with them, so that the plans keep the window's height.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    readonly property PurchasePageModel model: store
    readonly property bool narrow: KitRules.isMobile(root.Window.width)

    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.foreground: root.colors.onSurface
    objectName: "purchasePage"
    title: Tr.t("purchaseTitle")
    actions: [
        TextButton {
            objectName: "ordersButton"
            text: Tr.t("purchaseOrderRecord")
            onClicked: root.model.openOrders()
        }
    ]

    PurchasePageModel {
        id: store
        context: root.context
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        CommonTabBar {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            values: [0, 1]
            labels: [Tr.t("purchaseSegmentShared"), Tr.t("purchaseSegmentDedicated")]
            groupValue: root.model.segment
            onChosen: value => root.model.selectSegment(value)
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignCenter
            Layout.fillHeight: true
            visible: root.model.segment === 0 && root.model.loading
            running: visible
        }
        PurchaseHeaderCard {
            objectName: "pinnedHeaderCard"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: !root.narrow && root.model.segment === 0 && !root.model.loading
            model: root.model
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.segment === 0 && !root.model.loading
            clip: root.narrow

            StoreEmptyStatus {
                objectName: "noPlans"
                anchors.fill: parent
                // Under the card that scrolls with the plans.
                anchors.topMargin: list.topMargin
                visible: !root.model.hasPlans
                label: Tr.t("purchaseNoPlanData")
            }
            ListView {
                id: list
                objectName: "planList"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                clip: true
                model: root.model.plans
                // Narrow, the room above the plans where the card scrolls.
                topMargin: root.narrow ? scrolledCard.height + list.spacing : 0
                delegate: PlanCard {
                    required property int index
                    width: list.width
                    onOpened: root.model.openPlan(index)
                }
            }
            PurchaseHeaderCard {
                id: scrolledCard
                objectName: "scrolledHeaderCard"
                x: list.x
                // At the top of the list's content, moving with it.
                y: list.originY - list.contentY - list.topMargin
                width: list.width
                visible: root.narrow
                model: root.model
            }
            PullToRefresh {
                target: list
                refreshing: root.model.fetching
                onRefreshRequested: root.model.refresh()
            }
        }
        // Made when the segment is first chosen (its model asks the panel
        // for the machines and offers), then kept with the page.
        Loader {
            id: dedicatedSegment
            objectName: "dedicatedSegment"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.segment === 1
            active: dedicatedSegment.visible || dedicatedSegment.item !== null
            source: Qt.resolvedUrl("../dedicated/DedicatedTab.qml")
        }
    }
}
