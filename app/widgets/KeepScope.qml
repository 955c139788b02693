// A page or row of a lazily built view: its content is made when it is first
// `active` (shown), and when it stops being shown it is dropped, unless
// `keep` holds it alive with its state for the next time.

import QtQuick

Item {
    id: root

    property bool keep: false
    property bool active: true
    property Component sourceComponent: null
    readonly property Item item: loader.item as Item
    // Made and not dropped since.
    property bool _made: false

    function _dropUnlessKept() {
        if (!root.active && !root.keep) {
            root._made = false;
        }
    }

    onActiveChanged: root._dropUnlessKept()
    onKeepChanged: root._dropUnlessKept()

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.sourceComponent
        active: root.active || (root.keep && root._made)
        onLoaded: root._made = true
    }
}
