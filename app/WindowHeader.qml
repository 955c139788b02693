// The custom title strip over narrow windows: the product's name centred on
// a band tinted with the secondary colour; dragging it moves the window and
// a double click maximizes or restores it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel

Rectangle {
    id: root

    implicitHeight: Root.windowHeaderHeight
    color: Qt.rgba(Root.theme.secondary.r, Root.theme.secondary.g, Root.theme.secondary.b, 0.15)

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: Root.windowHeaderTitle
        color: Root.theme.onSurface
    }

    DragHandler {
        target: null
        onActiveChanged: {
            if (active) {
                Root.startWindowDrag()
            }
        }
    }

    TapHandler {
        onDoubleTapped: Root.toggleMaximized()
    }
}
