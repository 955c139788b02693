// The page view of the shell: the pages of the current entries side by
// side, one shown at a time, never scrolled by the user. It moves only when
// the shell asks: animated (300 ms, ease-out) in the mobile view with page
// animations on, a jump otherwise. Outside the mobile view each page lives
// in a navigator of its own, so routes pushed from a page stay beside the
// rail; in the mobile view pages push onto the application's navigator.
// Pages that are kept stay alive off screen. Crossing the narrow
// breakpoint moves the routes pushed from the shown page to the navigator
// of the other view, so the user stays where they were. One table maps the
// entries' builders to their pages (HomePages).

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    required property HomeShellModel shell
    property int shownIndex: root.shell.pageIndex
    property int leavingIndex: -1
    property real position: root.shell.pageIndex
    // The view the slots are made for: follows the shell's once the routes
    // have been taken from the navigator they were on.
    property bool _mobileSlots: root.shell.isMobile
    // The navigator routes of the shown page go to, and the page itself.
    readonly property Item currentNavigator: {
        const slot = root._slotAt(root.shownIndex);
        if (root._mobileSlots) {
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
        const page = root._mobileSlots ? slot.content.item
                                         : (slot.content.navigator ? slot.content.navigator.currentItem : null);
        return page === undefined ? null : page;
    }
    property int _slotsVersion: 0

    function componentFor(builder: string): Component {
        return HomePages.componentFor(builder);
    }

    function _slotAt(index: int): Item {
        return root._slotsVersion >= 0 ? slots.itemAt(index) : null;
    }

    // Across the breakpoint: the shown page's routes leave the navigator of
    // one view and are pushed again on that of the other.
    function _switchView() {
        if (root._mobileSlots === root.shell.isMobile) {
            return;
        }
        const from = root.currentNavigator as Navigator;
        const routes = from !== null ? from.takeRoutes() : [];
        root._mobileSlots = root.shell.isMobile;
        const to = root.currentNavigator as Navigator;
        if (to !== null) {
            to.restoreRoutes(routes);
        }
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
        function onIsMobileChanged() {
            root._switchView();
        }
    }
    // From here on the view changes only through _switchView.
    Component.onCompleted: root._mobileSlots = root.shell.isMobile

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

                x: slot.index * root.width
                width: root.width
                height: root.height

                // Files of their own: the scope's loader makes them outside
                // this file.
                KeepScope {
                    id: scope
                    anchors.fill: parent
                    keep: slot.keep
                    // The first page is made right after the shell's first
                    // frame.
                    // The shown page by its label: while entries come or go
                    // the index of the shown page changes before the view
                    // moves to it.
                    active: !Root.startingUp
                            && (slot.label === root.shell.shownLabel || slot.index === root.leavingIndex)
                    source: root._mobileSlots ? Qt.resolvedUrl("HomePlainPage.qml")
                                                : Qt.resolvedUrl("HomePageNavigator.qml")
                    properties: ({"label": slot.label, "builder": slot.builder})
                }
            }
        }
    }
}
