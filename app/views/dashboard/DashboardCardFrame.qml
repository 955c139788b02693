// The frame of a dashboard card: a plain card (not selected) with an
// optional header (text and icon; a long text shrinks before it is cut) over
// its body. A tappable card shows the press and hover highlight and reports
// `tapped`; the others stay still.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    property string label: ""
    property string icon: ""
    // Up to two lines for a card with room for them.
    property int labelLines: 1
    property bool tappable: false
    default property alias body: bodyHolder.data
    readonly property real bodyTop: header.visible ? header.height : 0

    signal tapped()

    radius: 14
    color: palette.background
    border.width: 1
    border.color: palette.border
    antialiasing: true

    CardPalette {
        id: palette
        colors: Theme
        interacting: root.tappable && tap.containsMouse
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: palette.foreground
        opacity: root.tappable ? (tap.pressed ? 0.1 : tap.containsMouse ? 0.08 : 0) : 0
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: root.tappable
        hoverEnabled: root.tappable
        onClicked: root.tapped()
    }
    InfoHeader {
        id: header
        width: root.width
        visible: root.label.length > 0
        label: root.label
        icon: root.icon
        fitsLabel: true
        labelLines: root.labelLines
        bottomPadding: 0
    }
    Item {
        id: bodyHolder
        y: root.bodyTop
        width: root.width
        height: root.height - root.bodyTop
    }
}
