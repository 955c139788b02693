// The frame of the dedicated renew and refund sheets: a 48-high strip with
// a centred handle, then the content, scrolling when the window is too low
// for it. While `busy` the sheet holds itself open: the bottom sheet route
// reads `dismissible` and then ignores drags, back, Escape and the barrier.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property bool busy: false
    default property alias content: body.data
    readonly property bool dismissible: !root.busy

    implicitHeight: 48 + body.implicitHeight + 24

    Rectangle {
        objectName: "dedicated-sheet-handle"
        x: (root.width - width) / 2
        y: 22
        width: 32
        height: 4
        radius: 2
        color: Qt.alpha(Theme.onSurfaceVariant, root.busy ? 0.38 : 0.4)
    }

    Flickable {
        y: 48
        width: root.width
        height: root.height - 48
        contentWidth: width
        contentHeight: body.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: contentHeight > height

        Column {
            id: body
            x: 24
            width: parent.width - 48
            spacing: 12
        }
    }
}
