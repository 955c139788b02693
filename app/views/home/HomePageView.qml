// The page view of the shell: the pages of the current entries side by
// side, one shown at a time, never scrolled by the user. It moves only when
// the shell asks: animated (300 ms, ease-out) in the mobile view with page
// animations on, a jump otherwise. Outside the mobile view each page lives
// in a navigator of its own, so routes pushed from a page stay beside the
// rail; in the mobile view pages push onto the application's navigator.
// Pages that are kept stay alive off screen. One table maps the entries'
// builders to their pages (HomePages).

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

    function componentFor(builder: string): Component {
        return HomePages.componentFor(builder);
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
                    active: !Root.startingUp
                            && (slot.index === root.shownIndex || slot.index === root.leavingIndex)
                    source: root.shell.isMobile ? Qt.resolvedUrl("HomePlainPage.qml")
                                                : Qt.resolvedUrl("HomePageNavigator.qml")
                    properties: ({"label": slot.label, "builder": slot.builder})
                }
            }
        }
    }
}
