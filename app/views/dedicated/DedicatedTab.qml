// The dedicated segment of the purchase page. A guest sees the sign-in
// card; a user the unpaid-orders row, their machines, the offers on sale
// (recommended first), the card about dedicated nodes and, pulled down, a
// refresh. Each section shows its own spinner or error. The content is at
// most 960 wide, centred, in two columns from 720. Needs no inputs: its model comes from its own context.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    readonly property PageContext context: PageContext {
        page: root
    }
    readonly property DedicatedTabModel model: tab

    objectName: "dedicated-tab"
    onWidthChanged: root.model.setAvailableWidth(root.width)
    Component.onCompleted: root.model.setAvailableWidth(root.width)

    DedicatedTabModel {
        id: tab
        context: root.context
    }

    BusyIndicator {
        objectName: "dedicatedLoadingAll"
        anchors.centerIn: parent
        visible: root.model.signedIn && root.model.loadingAll
        running: visible
    }

    Flickable {
        id: flick
        objectName: "dedicatedList"
        anchors.fill: parent
        visible: !(root.model.signedIn && root.model.loadingAll)
        clip: true
        contentWidth: width
        // Always a little taller than the view, so a pull works on short
        // content.
        contentHeight: Math.max(column.implicitHeight + 32, flick.height + 1)

        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: 16
            width: Math.max(0, root.model.contentWidth)
            spacing: 16

            DedicatedLoginCard {
                Layout.fillWidth: true
                visible: !root.model.signedIn
                onLoginRequested: root.model.goLogin()
            }
            DedicatedPendingOrdersRow {
                Layout.fillWidth: true
                visible: root.model.signedIn && root.model.pendingOrders > 0
                label: root.model.pendingOrdersText
                onPayRequested: root.model.openPendingOrders()
            }

            // The machines.
            BusyIndicator {
                objectName: "machinesSpinner"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 32
                Layout.preferredWidth: 32
                visible: root.model.signedIn && root.model.machinesState === DedicatedTabModel.Spinner
                running: visible
            }
            DedicatedSectionHeader {
                objectName: "machinesHeader"
                Layout.fillWidth: true
                visible: root.model.signedIn && (root.model.machinesState === DedicatedTabModel.Error
                                                 || root.model.machinesState === DedicatedTabModel.List)
                title: Tr.t("dedicatedMine")
                trailing: root.model.machinesState === DedicatedTabModel.List ? root.model.machineCountText : ""
            }
            DedicatedLoadError {
                Layout.fillWidth: true
                visible: root.model.signedIn && root.model.machinesState === DedicatedTabModel.Error
                viewKey: "dedicated-machines-retry"
                noun: Tr.t("dedicatedMachinesNoun")
                onRetryRequested: root.model.retryMachines()
            }
            DedicatedGrid {
                id: machineGrid
                objectName: "machineGrid"
                Layout.fillWidth: true
                visible: root.model.signedIn && root.model.machinesState === DedicatedTabModel.List
                wide: root.model.wide
                availableWidth: column.width

                Repeater {
                    model: root.model.machines

                    DedicatedMachineCard {
                        id: card
                        required property int machineId
                        required property string key

                        objectName: card.key
                        Layout.preferredWidth: machineGrid.cellWidth
                        Layout.maximumWidth: machineGrid.cellWidth
                        Layout.alignment: Qt.AlignTop
                        onOpened: root.model.openMachine(card.machineId)
                        onSupportRequested: root.model.openSupport()
                    }
                }
            }

            // The offers.
            DedicatedSectionHeader {
                objectName: "offersHeader"
                Layout.fillWidth: true
                visible: root.model.signedIn
                title: Tr.t("dedicatedOnSale")
            }
            BusyIndicator {
                objectName: "offersSpinner"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 32
                Layout.preferredWidth: 32
                visible: root.model.signedIn && root.model.offersState === DedicatedTabModel.Spinner
                running: visible
            }
            DedicatedLoadError {
                Layout.fillWidth: true
                visible: root.model.signedIn && root.model.offersState === DedicatedTabModel.Error
                viewKey: "dedicated-catalog-retry"
                noun: Tr.t("dedicatedOffersNoun")
                onRetryRequested: root.model.retryCatalog()
            }
            NullStatus {
                objectName: "dedicatedNoOffers"
                Layout.fillWidth: true
                Layout.preferredHeight: 240
                visible: root.model.signedIn && root.model.offersState === DedicatedTabModel.Empty
                label: Tr.t("dedicatedNoOffers")
                illustration: DataEmptyIllustration {}
            }
            DedicatedGrid {
                id: offerGrid
                objectName: "offerGrid"
                Layout.fillWidth: true
                visible: root.model.signedIn && root.model.offersState === DedicatedTabModel.List
                wide: root.model.wide
                availableWidth: column.width

                Repeater {
                    model: root.model.offers

                    DedicatedOfferCard {
                        id: offer
                        required property int offerId
                        required property string key

                        objectName: offer.key
                        Layout.preferredWidth: offerGrid.cellWidth
                        Layout.maximumWidth: offerGrid.cellWidth
                        Layout.alignment: Qt.AlignTop
                        onOpened: root.model.openOffer(offer.offerId)
                    }
                }
            }
            DedicatedAboutCard {
                Layout.fillWidth: true
                visible: root.model.signedIn
                model: root.model.about as DedicatedAboutCardModel
            }
        }
    }
    PullToRefresh {
        target: flick
        refreshing: root.model.refreshing
        // A guest's card has nothing to refresh.
        onRefreshRequested: {
            if (root.model.signedIn) {
                root.model.refresh();
            }
        }
    }
}
