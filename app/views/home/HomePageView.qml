// The page view of the shell: the pages of the current entries side by
// side, one shown at a time, never scrolled by the user. It moves only when
// the shell asks: animated (300 ms, ease-out) in the mobile view with page
// animations on, a jump otherwise. Outside the mobile view each page lives
// in a navigator of its own, so routes pushed from a page stay beside the
// rail; in the mobile view pages push onto the application's navigator.
// Pages that are kept stay alive off screen. One table maps the entries'
// builders to their pages.
// Components here are made by other views (loaders, navigators, dialogs;
// Qt 6.4's loaders refuse a bound one), so they stay unbound; the linter
// of 6.4 accepts outside ids only in bound components, hence the
// `qmllint disable unqualified` on the lines that read them.

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    required property HomeShellModel shell
    property int shownIndex: root.shell.pageIndex
    property int leavingIndex: -1
    property real position: root.shell.pageIndex
    // The navigator routes of the shown page go to, and the page itself.
    readonly property Item currentNavigator: {
        const slot = root._slotAt(root.shownIndex);
        if (root.shell.isMobile) {
            return KitRules.navigatorOf(root);
        }
        const navigator = slot !== null && slot.content !== null ? slot.content.navigator : null;
        return navigator === undefined ? null : navigator;
    }
    readonly property Item currentPage: {
        const slot = root._slotAt(root.shownIndex);
        if (slot === null || slot.content === null) {
            return null;
        }
        const page = root.shell.isMobile ? slot.content.item
                                         : (slot.content.navigator ? slot.content.navigator.currentItem : null);
        return page === undefined ? null : page;
    }
    property int _slotsVersion: 0

    // The page of each builder. The first page is made with the shell; the
    // others are made from their files when first shown, so that loading the
    // shell does not load their types.
    readonly property var pages: ({
        "DashboardView": dashboardView,
    })

    readonly property var pageFiles: ({
        "ProxiesView": "../proxies/ProxiesView.qml",
        "PurchasePage": "../store/PurchasePage.qml",
        "RefererPage": "../account/RefererPage.qml",
        "UserInfoPage": "../account/UserInfoPage.qml",
        "ToolsView": "../tools/ToolsView.qml",
    })
    property var _madeFromFiles: ({})

    function componentFor(builder: string): Component {
        const file = root.pageFiles[builder];
        if (file !== undefined) {
            if (root._madeFromFiles[builder] === undefined) {
                root._madeFromFiles[builder] = Qt.createComponent(Qt.resolvedUrl(file), Component.PreferSynchronous,
                                                                  root);
            }
            return root._madeFromFiles[builder];
        }
        const page = root.pages[builder];
        return page === undefined ? null : page;
    }

    // A page that opens the pages of other entries (the tools page) reads
    // this table. Its type is not named here: that would load it at start.
    function _tellPageTable(page) {
        if (page !== null && page.pageFor !== undefined) {
            page.pageFor = builder => root.componentFor(builder);
        }
    }

    function _slotAt(index: int): Item {
        return root._slotsVersion >= 0 ? slots.itemAt(index) : null;
    }

    function go(index: int, animated: bool) {
        if (animated && index !== root.shownIndex) {
            root.leavingIndex = root.shownIndex;
            root.shownIndex = index;
            slide.from = root.position;
            slide.to = index;
            slide.restart();
            return;
        }
        slide.stop();
        root.leavingIndex = -1;
        root.shownIndex = index;
        root.position = index;
    }

    clip: true

    Connections {
        target: root.shell
        function onPageRequested(index: int, animated: bool) {
            root.go(index, animated);
        }
    }

    NumberAnimation {
        id: slide
        target: root
        property: "position"
        duration: 300 * KitRules.motion
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        onFinished: root.leavingIndex = -1
    }

    Item {
        id: strip
        x: -root.position * root.width
        width: root.width * Math.max(1, root.shell.count)
        height: root.height

        Repeater {
            id: slots
            model: root.shell
            onItemAdded: root._slotsVersion += 1
            onItemRemoved: root._slotsVersion += 1

            delegate: Item {
                id: slot
                required property int index
                required property string label
                required property string builder
                required property bool keep
                readonly property Item content: scope.item
                objectName: "slot_" + slot.label

                x: slot.index * root.width // qmllint disable unqualified
                width: root.width // qmllint disable unqualified
                height: root.height // qmllint disable unqualified

                KeepScope {
                    id: scope
                    anchors.fill: parent
                    keep: slot.keep
                    active: slot.index === root.shownIndex || slot.index === root.leavingIndex // qmllint disable unqualified
                    sourceComponent: root.shell.isMobile ? plainPage : ownNavigator // qmllint disable unqualified
                }

                Component {
                    id: plainPage
                    Loader {
                        objectName: "page_" + slot.label // qmllint disable unqualified
                        sourceComponent: root.componentFor(slot.builder) // qmllint disable unqualified
                        onLoaded: root._tellPageTable(item) // qmllint disable unqualified
                    }
                }
                Component {
                    id: ownNavigator
                    FocusScope {
                        readonly property Navigator navigator: navigator
                        Navigator {
                            id: navigator
                            objectName: "navigator_" + slot.label // qmllint disable unqualified
                            anchors.fill: parent
                            initialItem: root.componentFor(slot.builder) // qmllint disable unqualified
                            onCurrentItemChanged: {
                                if (navigator.depth === 1) {
                                    root._tellPageTable(navigator.currentItem) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: dashboardView
        DashboardView {}
    }
}
