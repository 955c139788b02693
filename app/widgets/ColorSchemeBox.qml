// A scheme preview for the theme settings: a card with the primary colour
// as the left half, secondary top right and tertiary bottom right, a check
// badge while selected, and a colour-picker mark when it stands for the
// system colour.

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
        colors: root.colors
        isSelected: root.isSelected
        pressable: true
        onClicked: root.clicked()
        selectedOverlay: Component {
            Item {
                SelectIcon {
                    anchors.centerIn: parent
                    colors: root.colors
                }
            }
        }

        Item {
            implicitWidth: 72 + 16
            implicitHeight: 72 + 16
            // The mask must stand in the scene (hidden) for the effect to draw it.
            Rectangle {
                id: previewMask
                x: 8
                y: 8
                width: 72
                height: 72
                radius: 36
                visible: false
            }
            Item {
                x: 8
                y: 8
                width: 72
                height: 72
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: previewMask
                }
                MasonryGrid {
                    width: 72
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
    KitIcon {
        visible: !root.hasPrimaryColor
        name: "colorize"
        anchors.right: card.right
        anchors.bottom: card.bottom
        anchors.margins: 4
        color: root.colors.onSurfaceVariant
    }
}
