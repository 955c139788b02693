// A page or row of a lazily built view: its content is made when it is first
// `active` (shown), and when it stops being shown it is dropped, unless
// `keep` holds it alive with its state for the next time. The content is
// `sourceComponent`, or the file at `source` made with `properties`.

pragma ComponentBehavior: Bound

import QtQuick

Item {
    id: root

    property bool keep: false
    property bool active: true
    property Component sourceComponent: null
    property url source
    property var properties: ({})
    readonly property Item item: loader.item as Item
    // Made and not dropped since.
    property bool _made: false
    property bool _complete: false

    function _dropUnlessKept() {
        if (!root.active && !root.keep) {
            root._made = false;
        }
    }

    function _setSource() {
        if (root._complete && String(root.source).length > 0) {
            loader.setSource(root.source, root.properties);
        }
    }

    onActiveChanged: root._dropUnlessKept()
    onKeepChanged: root._dropUnlessKept()
    onSourceChanged: root._setSource()
    Component.onCompleted: {
        root._complete = true;
        root._setSource();
    }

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
