// One group's page of the tab layout: its proxy cards in a grid of fixed
// cell height (the card type's measured height). Only the rows meeting the
// viewport are drawn, by a pool of cards the model hands the proxies coming
// into view, each placed by its row and column. The scroll offset is kept per
// profile and group, so the page comes back where it was left.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Item {
    id: root

    required property string groupName
    required property ProxiesTabModel tabs
    readonly property ProxyGroupModel model: groupModel
    readonly property Flickable grid: grid

    // `scrollToSelected`: the selected proxy's row 8 below the top, over
    // 300 ms, ease-in; nothing when the grid does not scroll.
    function scrollToSelected() {
        const maxExtent = Math.max(0, grid.contentHeight - grid.height);
        if (maxExtent <= 0) {
            return;
        }
        scroll.to = Math.min(groupModel.selectedOffset + 16, maxExtent);
        scroll.restart();
    }

    ProxyGroupModel {
        id: groupModel
        groupName: root.groupName
        typography: Typography
    }

    NumberAnimation {
        id: scroll
        target: grid
        property: "contentY"
        duration: 300 * KitRules.motion
        easing.type: Easing.InCubic
    }

    Flickable {
        id: grid
        objectName: "proxyGrid"
        anchors.fill: parent
        // 16 at the left; the 8 after the last column completes the 16 at the right.
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        topMargin: 16
        bottomMargin: 96
        readonly property int columns: Math.max(1, groupModel.columns)
        readonly property real cellWidth: Math.floor(width / columns)
        readonly property real cellHeight: groupModel.itemHeight + 8
        contentWidth: width
        contentHeight: Math.ceil(groupModel.count / grid.columns) * grid.cellHeight
        ScrollBar.vertical: CommonScrollBar {}

        Binding {
            target: groupModel
            property: "viewportY"
            value: grid.contentY
        }
        Binding {
            target: groupModel
            property: "viewportHeight"
            value: grid.height
        }

        Component.onCompleted: grid.contentY = root.tabs.storedOffset(root.groupName) - grid.topMargin
        onContentYChanged: {
            if (grid.visible) {
                root.tabs.storeOffset(root.groupName, grid.contentY + grid.topMargin);
            }
        }

        // The cards' surfaces, beneath the cards.
        Item {
            id: surfaces
        }

        Repeater {
            model: groupModel.cardSlots
            delegate: ProxyCard {
                id: card
                required property bool used
                required property int entry
                required property bool moving
                visible: card.used
                objectName: card.used ? "proxyCard_" + card.name : ""
                pooled: card.moving
                onPooledChanged: {
                    if (!card.pooled) {
                        card.settle();
                    }
                }
                surfaceLayer: surfaces
                x: (card.entry % grid.columns) * grid.cellWidth
                y: Math.floor(card.entry / grid.columns) * grid.cellHeight
                width: grid.cellWidth - 8
                height: groupModel.itemHeight
                cardType: groupModel.cardType
                onChangeProxy: groupModel.changeProxy(card.entry)
                onTestDelay: groupModel.testDelay(card.entry)
            }
        }
    }
}
