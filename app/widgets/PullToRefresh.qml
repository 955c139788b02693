// Pull-to-refresh for a Flickable, placed as its sibling: letting go of the
// content pulled down more than `threshold` past its top, or F5, asks for a
// refresh (`refreshRequested`) unless one runs. While `refreshing` (bound
// to the model's refresh) is on, a spinner shows at the top.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    required property Flickable target
    property bool refreshing: false
    readonly property real threshold: 64
    // How far the content is pulled past its top.
    readonly property real pulled: Math.max(0, -root.target.verticalOvershoot)

    signal refreshRequested

    function requestRefresh() {
        if (!root.refreshing) {
            root.refreshRequested();
        }
    }

    x: root.target.x + (root.target.width - root.width) / 2
    y: root.target.y + 8
    z: 1
    width: 40
    height: 40
    visible: root.refreshing || root.pulled > 0

    Connections {
        target: root.target

        function onDraggingChanged() {
            if (!root.target.dragging && root.pulled > root.threshold) {
                root.requestRefresh();
            }
        }
    }

    Shortcut {
        sequence: "F5"
        enabled: root.target.visible
        onActivated: root.requestRefresh()
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.colors.surfaceContainerHigh

        BusyIndicator {
            objectName: "refreshSpinner"
            anchors.fill: parent
            anchors.margins: 6
            running: root.refreshing
            opacity: root.refreshing ? 1 : Math.min(1, root.pulled / root.threshold)
            Material.accent: root.colors.primary
        }
    }
}
