// A page of the shell: the entry's page, made once and kept across the
// narrow breakpoint. Outside the mobile view it is the first page of a
// navigator of its own, so routes pushed from it stay beside the rail; in
// the mobile view it stands here alone, and routes go to the application's
// navigator. Staying the same item, the page keeps its state, and the pages
// it pushed (made in its context) stay valid when they move.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

FocusScope {
    id: root

    required property string label
    required property string builder
    // The page view this page is in: the view it is laid out for follows
    // that of the page view's slots.
    required property HomePageView pageView
    readonly property bool mobile: root.pageView.mobileSlots
    // The navigator of this page's routes outside the mobile view.
    readonly property Navigator navigator: root.mobile ? null : navigator
    // The entry's page; null for a builder without one.
    readonly property Item item: page.item as Item

    // Moves the page between the navigator and this item; routes still
    // pushed on the navigator are dropped (the shown page's are taken away
    // first by the page view).
    onMobileChanged: root._place()

    function _place() {
        if (root.item === null) {
            return;
        }
        if (root.mobile) {
            navigator.clearPages();
            root.item.visible = true;
        } else {
            navigator.setFirstPage(root.item);
        }
    }

    Component.onCompleted: root._place()

    // The page's maker and owner: the page goes back here when it leaves
    // the navigator, and its bindings end with this item.
    Loader {
        id: page
        anchors.fill: parent
        sourceComponent: HomePages.componentFor(root.builder)
    }

    Navigator {
        id: navigator
        objectName: "navigator_" + root.label
        anchors.fill: parent
        visible: !root.mobile
    }
}
