// The tab layout of the proxies page: a strip of group names over pages
// that swipe, one grid of cards per group, of which only the current page
// and its neighbours exist. The tabs change only when the group names do;
// the tab shown is written back as the current group. While the strip
// overflows, a button at its end opens a sheet listing every group.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Item {
    id: root

    readonly property ProxiesTabModel tabs: tabModel
    readonly property DelayTester tester: delayTester
    readonly property bool overflow: strip.contentWidth > stripBox.width - 32
    readonly property ProxyGroupView currentPage: {
        // `itemAt` notifies nothing: the count of pages made and loaded stands in.
        root._pagesMade;
        const loader = pages.itemAt(swipe.currentIndex) as Loader;
        return loader !== null ? loader.item as ProxyGroupView : null;
    }
    property int _pagesMade: 0
    readonly property url _groupPage: Qt.resolvedUrl("ProxyGroupView.qml")
    readonly property Component _highlight: Qt.createComponent(Qt.resolvedUrl("TabStripHighlight.qml"))

    // The page's header action: the current group's grid to its selected proxy.
    function scrollToGroupSelected() {
        if (root.currentPage !== null) {
            root.currentPage.scrollToSelected();
        }
    }

    // The floating button's action; false when a test of the group runs.
    function delayTestCurrentGroup(): bool {
        return delayTester.testGroup(tabModel.currentGroupName);
    }

    // `_showMoreMenu`.
    function showMoreMenu() {
        const navigator = KitRules.navigatorOf(root) as Navigator;
        if (navigator !== null) {
            navigator.showSheet(groupMenu, {});
        }
    }

    ProxiesTabModel {
        id: tabModel
    }
    DelayTester {
        id: delayTester
    }

    NullStatus {
        anchors.fill: parent
        visible: tabModel.names.length === 0
        label: Tr.t("nullTip", [Tr.t("proxies")])
        illustration: ProxyEmptyIllustration {}
    }

    Item {
        id: stripBox
        visible: tabModel.names.length > 0
        width: root.width
        height: 48

        ListView {
            id: strip
            objectName: "tabStrip"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: root.overflow ? 32 : 16
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: tabModel.names
            currentIndex: tabModel.currentIndex
            highlightMoveDuration: 200 * KitRules.motion
            highlightFollowsCurrentItem: true
            // By its file: the list makes its highlight in a context of its own.
            highlight: root._highlight
            // A new list of names keeps the old content position, which can
            // leave the current tab out of sight (a group put in front).
            onCountChanged: root._showCurrentTab()
            delegate: Item {
                id: tab
                required property int index
                required property string modelData
                objectName: "tab_" + tab.modelData
                width: label.implicitWidth + 32
                height: strip.height
                EmojiText {
                    id: label
                    anchors.centerIn: parent
                    plainText: tab.modelData
                    font: Typography.titleSmall
                    color: tab.index === tabModel.currentIndex ? Theme.primary : Theme.onSurfaceVariant
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: tabModel.currentIndex = tab.index
                }
            }
        }

        // The wheel scrolls the strip sideways, either way it turns.
        WheelHandler {
            objectName: "tabStripWheel"
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const delta = Math.abs(event.angleDelta.x) > Math.abs(event.angleDelta.y) ? event.angleDelta.x
                                                                                          : event.angleDelta.y;
                const end = strip.originX + Math.max(0, strip.contentWidth - strip.width);
                strip.contentX = Math.max(strip.originX, Math.min(end, strip.contentX - delta));
            }
        }

        // The more button over the strip's end, on a fade of the surface colour.
        Rectangle {
            objectName: "moreButton"
            visible: root.overflow
            anchors.right: parent.right
            height: parent.height
            width: 56
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: Qt.alpha(Theme.surface, 0.1)
                }
                GradientStop {
                    position: 0.5
                    color: Theme.surface
                }
            }
            ToolButton {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                contentItem: KitIcon {
                    name: KitRules.isMobile(root.Window.width) ? "expand_more" : "chevron_right"
                    size: 24
                    color: Theme.onSurfaceVariant
                }
                onClicked: root.showMoreMenu()
            }
        }
    }

    // The model's index is the one truth: the pages follow it by hand and
    // only the pages' own moves (a swipe) write it back. The view's list is
    // bound to nothing of the view, so no order of page and index changes,
    // whatever their timing, can make the two write each other in a loop.
    property bool _following: false

    function _followModel() {
        const outer = root._following;
        root._following = true;
        // Pages added or removed move the list's index once applied: now,
        // while the writes back are held, rather than at the next frame.
        const pageList = swipe.contentItem as ListView;
        if (pageList !== null) {
            pageList.forceLayout();
        }
        swipe.setCurrentIndex(tabModel.currentIndex);
        if (pageList !== null) {
            pageList.currentIndex = tabModel.currentIndex;
        }
        root._following = outer;
    }

    // The current tab scrolled into the strip's view.
    function _showCurrentTab() {
        if (tabModel.currentIndex >= 0 && tabModel.currentIndex < strip.count) {
            strip.forceLayout();
            strip.positionViewAtIndex(tabModel.currentIndex, ListView.Contain);
        }
    }

    Component.onCompleted: {
        root._followModel();
        root._showCurrentTab();
    }

    Connections {
        target: tabModel
        function onCurrentIndexChanged() {
            root._followModel();
            root._showCurrentTab();
        }
        function onNamesChanged() {
            root._showCurrentTab();
        }
    }

    SwipeView {
        id: swipe
        objectName: "groupPages"
        visible: tabModel.names.length > 0
        anchors.top: stripBox.bottom
        anchors.bottom: parent.bottom
        width: root.width
        clip: true
        onCountChanged: root._followModel()

        // The style's list, without its index binding, for its index to be
        // set by hand (from the view's completion on).
        contentItem: ListView {
            model: swipe.contentModel
            interactive: swipe.interactive
            focus: swipe.focus
            spacing: swipe.spacing
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: 0
            highlightMoveDuration: 250
            maximumFlickVelocity: 4 * width
            onCurrentIndexChanged: {
                if (!root._following && currentIndex >= 0) {
                    tabModel.currentIndex = currentIndex;
                }
            }
        }

        Repeater {
            id: pages
            model: tabModel.names
            onItemAdded: root._pagesMade++
            onItemRemoved: root._pagesMade++
            delegate: Loader {
                id: page
                required property int index
                required property string modelData
                active: Math.abs(page.index - swipe.currentIndex) <= 1
                onLoaded: root._pagesMade++
                // By its file, with its inputs: a loader cannot make a bound inline component.
                Component.onCompleted: page.setSource(root._groupPage, { groupName: page.modelData, tabs: tabModel })
            }
        }
    }

    Component {
        id: groupMenu
        AdaptiveSheetScaffold {
            id: sheet
            objectName: "groupMenu"
            title: Tr.t("proxyGroup")

            function close() {
                for (let item = sheet.parent; item; item = item.parent) {
                    if (typeof item.dismiss === "function") {
                        item.dismiss();
                        return;
                    }
                }
                const navigator = KitRules.navigatorOf(sheet) as Navigator;
                if (navigator !== null) {
                    navigator.popItem(sheet);
                }
            }

            Flickable {
                anchors.fill: parent
                contentHeight: flow.implicitHeight + 32
                clip: true
                Flow {
                    id: flow
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Repeater {
                        model: tabModel.names
                        delegate: SettingTextCard {
                            required property string modelData
                            objectName: "groupChoice_" + modelData
                            label: modelData
                            isSelected: modelData === tabModel.currentGroupName
                            onClicked: {
                                tabModel.selectGroup(modelData);
                                sheet.close();
                            }
                        }
                    }
                }
            }
        }
    }
}
