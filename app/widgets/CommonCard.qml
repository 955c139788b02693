// The one card of the kit: a surface, plain or filled, with a selected
// state, an optional header (label and icon) above its content and an
// optional overlay while selected. It reacts to presses only when
// `pressable` (a card without an action keeps its colours but stays still).

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Qel.Widgets

T.AbstractButton {
    id: root

    property var colors: Theme
    property bool filled: false
    property bool isSelected: false
    property bool pressable: false
    property bool enterAnimated: false
    property string infoLabel: ""
    property string infoIcon: ""
    property Component selectedOverlay: null
    property real radius: 14
    // The content, laid out at the card's width below the header.
    default property Item child

    readonly property color foreground: palette.foreground
    readonly property bool interacting: root.pressable && (root.hovered || root.pressed || root.visualFocus)

    enabled: root.pressable
    hoverEnabled: root.pressable
    padding: 0
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight)

    // Follows the scheme live (a switch to dark, a new colour).
    CardPalette {
        id: palette
        colors: root.colors
        filled: root.filled
        selected: root.isSelected
        interacting: root.interacting
    }

    background: Rectangle {
        radius: root.radius
        color: palette.background
        border.width: root.filled ? 0 : 1
        border.color: palette.border
        antialiasing: true

        // The pressed and hover highlight of an outlined button.
        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: root.foreground
            opacity: root.pressed ? 0.1 : root.hovered && root.pressable ? 0.08 : 0
        }
    }

    // Deferring the content only pays when a style replaces it; none does.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: Math.max(header.visible ? header.implicitWidth : 0, holder.implicitWidth)
        implicitHeight: (header.visible ? header.implicitHeight : 0) + holder.implicitHeight

        InfoHeader {
            id: header
            width: parent.width
            visible: root.infoLabel.length > 0
            colors: root.colors
            label: root.infoLabel
            icon: root.infoIcon
            bottomPadding: 0
        }
        Item {
            id: holder
            y: header.visible ? header.height : 0
            width: parent.width
            height: parent.height - y
            implicitWidth: root.child ? root.child.implicitWidth : 0
            implicitHeight: root.child ? root.child.implicitHeight : 0
            data: root.child ? [root.child] : []
        }
        Binding {
            target: root.child
            property: "width"
            value: holder.width
            when: root.child !== null
        }
        Binding {
            target: root.child
            property: "height"
            value: holder.height
            when: root.child !== null
        }
    }

    Loader {
        anchors.fill: parent
        active: root.isSelected && root.selectedOverlay !== null
        sourceComponent: root.selectedOverlay
    }

    // The enter animation of FadeScaleEnterBox, played once when shown.
    Component.onCompleted: {
        if (root.enterAnimated) {
            enter.start();
        }
    }
    ParallelAnimation {
        id: enter
        NumberAnimation {
            target: root
            property: "opacity"
            from: 0
            to: 1
            duration: 90 * KitRules.motion
        }
        NumberAnimation {
            target: root
            property: "scale"
            from: 0.7
            to: 1
            duration: 300 * KitRules.motion
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.2, 1, 1, 1]
        }
    }
}
