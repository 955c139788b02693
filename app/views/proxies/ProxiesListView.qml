// The list layout of the proxies page: every group's header and, when
// unfolded, its cards in rows, in one scrolling column. The model computes
// every item's offset and hands over only the items meeting the viewport,
// each placed at its offset; the header of the group under the top edge
// stays pinned there, pushed up while the next one rises.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Item {
    id: root

    readonly property ProxiesListModel model: listModel
    readonly property Flickable flickable: flick
    readonly property real cellWidth: (root.width - 32 + 8) / Math.max(1, listModel.columns)

    // The list opens where it was left (under "proxies_list"), once it has
    // its size and its groups.
    property bool _restored: false
    function _restoreOffset() {
        if (root._restored || flick.height <= 0 || listModel.isEmpty) {
            return;
        }
        root._restored = true;
        flick.contentY = listModel.restoredOffset();
    }

    ProxiesListModel {
        id: listModel
        typography: Typography
        viewportY: flick.contentY
        viewportHeight: flick.height
        onJumpRequested: (y, animated) => {
            if (animated) {
                jump.to = y;
                jump.restart();
            } else {
                jump.stop();
                flick.contentY = y;
            }
        }
    }

    NumberAnimation {
        id: jump
        target: flick
        property: "contentY"
        duration: 300 * KitRules.motion
        easing.type: Easing.InCubic
    }

    NullStatus {
        anchors.fill: parent
        visible: listModel.isEmpty
        label: Tr.t("nullTip", [Tr.t("proxies")])
        illustration: ProxyEmptyIllustration {}
    }

    Flickable {
        id: flick
        objectName: "proxiesList"
        anchors.fill: parent
        visible: !listModel.isEmpty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: listModel.contentHeight + 32
        ScrollBar.vertical: CommonScrollBar {
            thumbVisibility: true
            trackVisibility: true
        }
        Component.onCompleted: root._restoreOffset()
        onHeightChanged: root._restoreOffset()
        onContentHeightChanged: root._restoreOffset()
        onContentYChanged: {
            if (root._restored) {
                listModel.storeOffset(flick.contentY);
            }
        }

        // The cards' surfaces, beneath the headers and the cards.
        Item {
            id: surfaces
        }

        // The headers and the cards in view, each pool's delegates made once
        // and handed the entries that come into view.
        Repeater {
            model: listModel.headerSlots
            delegate: ProxyGroupHeader {
                id: header
                required property bool used
                required property real offset
                visible: header.used
                objectName: header.used ? "groupHeader_" + header.groupName : ""
                x: 16
                y: 16 + header.offset
                width: root.width - 32
                height: listModel.headerHeight
                iconStyle: listModel.iconStyle
                onToggled: listModel.toggle(header.groupName)
                onScrollToSelected: listModel.scrollToGroupSelected(header.groupName)
            }
        }
        Repeater {
            model: listModel.cardSlots
            delegate: ProxyCard {
                id: card
                required property bool used
                required property real offset
                required property int column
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
                x: 16 + card.column * root.cellWidth
                y: 16 + card.offset
                width: root.cellWidth - 8
                height: listModel.itemHeight
                cardType: listModel.cardType
                onChangeProxy: listModel.changeProxy(card.entry)
                onTestDelay: listModel.testDelay(card.entry)
            }
        }
    }

    // `_adjustHeader`: rebuilt from the pinned value alone.
    Rectangle {
        id: pinned
        objectName: "pinnedHeader"
        visible: !listModel.isEmpty && listModel.pinnedIndex >= 0
        y: -listModel.pinnedOffset
        width: root.width
        height: listModel.headerHeight + 24
        color: Theme.surface

        ProxyGroupHeader {
            x: 16
            y: 16
            width: root.width - 32
            height: listModel.headerHeight
            groupName: listModel.pinnedName
            groupType: listModel.pinnedType
            groupIcon: listModel.pinnedIcon
            selectedName: listModel.pinnedSelected
            unfolded: listModel.pinnedUnfolded
            iconStyle: listModel.iconStyle
            onToggled: listModel.toggle(listModel.pinnedName)
            onScrollToSelected: listModel.scrollToGroupSelected(listModel.pinnedName)
        }
    }
}
