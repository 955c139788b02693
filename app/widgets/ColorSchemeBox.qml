// A scheme preview for the theme settings: a card with the primary colour
// as the left half, secondary top right and tertiary bottom right, a check
// badge while selected, and a colour-picker mark when it stands for the
// system colour. The preview keeps its 8 of padding and shrinks with a
// cell smaller than its natural 88 x 88. The check badge stands over the
// card here rather than as the card's overlay component, which the card
// would load outside this file.

pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Qel.Widgets

PrimaryColorBox {
    id: root

    property bool isSelected: false
    signal clicked()

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight

    CommonCard {
        id: card
        objectName: "schemeCard"
        anchors.fill: parent
        colors: root.colors
        isSelected: root.isSelected
        pressable: true
        onClicked: root.clicked()

        Item {
            id: content

            readonly property real side: Math.max(0, Math.min(content.width, content.height) - 16)

            implicitWidth: 72 + 16
            implicitHeight: 72 + 16
            // The mask must stand in the scene (hidden) for the effect to draw it.
            Rectangle {
                id: previewMask
                x: (content.width - content.side) / 2
                y: (content.height - content.side) / 2
                width: content.side
                height: content.side
                radius: content.side / 2
                visible: false
            }
            Item {
                x: previewMask.x
                y: previewMask.y
                width: content.side
                height: content.side
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: previewMask
                }
                MasonryGrid {
                    width: content.side
                    crossAxisCount: 2
                    Rectangle {
                        MasonryGrid.mainAxisCellCount: 2
                        color: root.colors.primary
                    }
                    Rectangle {
                        MasonryGrid.mainAxisCellCount: 1
                        color: root.colors.secondary
                    }
                    Rectangle {
                        MasonryGrid.mainAxisCellCount: 1
                        color: root.colors.tertiary
                    }
                }
            }
        }
    }
    SelectIcon {
        anchors.centerIn: card
        visible: root.isSelected
        colors: root.colors
    }
    KitIcon {
        visible: !root.hasPrimaryColor
        name: "colorize"
        anchors.right: card.right
        anchors.bottom: card.bottom
        anchors.margins: 4
        color: root.colors.onSurfaceVariant
    }
}
