// One group's page of the tab layout: its proxy cards in a grid of fixed
// cell height (the card type's measured height), built only where rows come
// into view and reused while scrolling. The scroll offset is kept per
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
    readonly property GridView grid: grid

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
        duration: 300
        easing.type: Easing.InCubic
    }

    GridView {
        id: grid
        objectName: "proxyGrid"
        anchors.fill: parent
        // 16 at the left; the 8 after the last column completes the 16 at the right.
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        topMargin: 16
        bottomMargin: 96
        readonly property int columns: Math.max(1, groupModel.columns)
        cellWidth: Math.floor(width / columns)
        cellHeight: groupModel.itemHeight + 8
        model: groupModel
        ScrollBar.vertical: CommonScrollBar {}

        Component.onCompleted: grid.contentY = root.tabs.storedOffset(root.groupName) - grid.topMargin
        onContentYChanged: {
            if (grid.visible) {
                root.tabs.storeOffset(root.groupName, grid.contentY + grid.topMargin);
            }
        }

        delegate: ProxyCard {
            id: card
            required property int index
            width: grid.cellWidth - 8
            height: groupModel.itemHeight
            cardType: groupModel.cardType
            onChangeProxy: groupModel.changeProxy(card.index)
            onTestDelay: groupModel.testDelay(card.index)
            GridView.onPooled: card.pooled = true
            GridView.onReused: {
                card.settle();
                card.pooled = false;
            }
        }
    }
}
