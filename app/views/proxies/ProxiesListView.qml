// The list layout of the proxies page: every group's header and, when
// unfolded, its cards in rows, in one scrolling column. The model computes
// every item's offset and hands over only the items meeting the viewport,
// each placed at its offset; the header of the group under the top edge
// stays pinned there, pushed up while the next one rises.
// Components here are made by other views (loaders, navigators, sheets;
// Qt 6.4's loaders refuse a bound one), so they stay unbound; the linter
// of 6.4 accepts outside ids only in bound components, hence the
// `qmllint disable unqualified` on the lines that read them.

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
        duration: 300
        easing.type: Easing.InCubic
    }

    NullStatus {
        anchors.fill: parent
        visible: listModel.isEmpty
        label: Tr.t("nullTip", [Tr.t("proxies")])
        illustration: Component {
            ProxyEmptyIllustration {}
        }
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

        Repeater {
            model: listModel
            delegate: Loader {
                id: entry
                // The row now: rows come and go at both ends while scrolling.
                required property int index
                required property bool isHeader
                required property real offset
                required property int column
                required property string groupName
                required property string groupType
                required property string groupIcon
                required property string selectedName
                required property bool unfolded
                required property string name
                required property string type
                required property string desc
                required property int delayKind
                required property string delayText
                required property color delayColor
                required property bool selected
                required property bool pinned

                x: 16 + (entry.isHeader ? 0 : entry.column * root.cellWidth) // qmllint disable unqualified
                y: 16 + entry.offset
                width: entry.isHeader ? root.width - 32 : root.cellWidth - 8 // qmllint disable unqualified
                height: entry.isHeader ? listModel.headerHeight : listModel.itemHeight // qmllint disable unqualified
                sourceComponent: entry.isHeader ? header : card

                Component {
                    id: header
                    ProxyGroupHeader {
                        groupName: entry.groupName // qmllint disable unqualified
                        groupType: entry.groupType // qmllint disable unqualified
                        groupIcon: entry.groupIcon // qmllint disable unqualified
                        selectedName: entry.selectedName // qmllint disable unqualified
                        unfolded: entry.unfolded // qmllint disable unqualified
                        iconStyle: listModel.iconStyle // qmllint disable unqualified
                        onToggled: listModel.toggle(entry.groupName) // qmllint disable unqualified
                        onScrollToSelected: listModel.scrollToGroupSelected(entry.groupName) // qmllint disable unqualified
                    }
                }
                Component {
                    id: card
                    ProxyCard {
                        name: entry.name // qmllint disable unqualified
                        type: entry.type // qmllint disable unqualified
                        desc: entry.desc // qmllint disable unqualified
                        delayKind: entry.delayKind // qmllint disable unqualified
                        delayText: entry.delayText // qmllint disable unqualified
                        delayColor: entry.delayColor // qmllint disable unqualified
                        selected: entry.selected // qmllint disable unqualified
                        pinned: entry.pinned // qmllint disable unqualified
                        cardType: listModel.cardType // qmllint disable unqualified
                        onChangeProxy: listModel.changeProxy(entry.index) // qmllint disable unqualified
                        onTestDelay: listModel.testDelay(entry.index) // qmllint disable unqualified
                    }
                }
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
