// The colour section of the theme page: the variant button (or Cancel while
// a colour is marked), the reset while the colour part is not at its
// defaults, and the grid of scheme previews with the add cell.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

ItemCard {
    id: root

    required property PrimaryColorList list

    signal addRequested()
    signal removeRequested()
    signal resetRequested()
    signal variantRequested()

    label: Tr.t("themeColor")
    icon: "palette"
    headerActions: [
        TextButton {
            objectName: "variantButton"
            visible: !root.list.isRemoving
            text: Tr.t(root.list.schemeVariant + "Scheme")
            onClicked: root.variantRequested()
        },
        TextButton {
            objectName: "cancelRemoval"
            visible: root.list.isRemoving
            text: Tr.t("cancel")
            onClicked: root.list.unmark()
        },
        RoundButton {
            objectName: "colorReset"
            flat: true
            visible: !root.list.isRemoving && !root.list.isDefault
            padding: 4
            contentItem: KitIcon {
                name: "replay"
                color: Theme.onSurfaceVariant
                size: 20
            }
            onClicked: root.resetRequested()
        }
    ]

    Flow {
        width: root.width
        spacing: 16

        Repeater {
            model: root.list
            delegate: Item {
                id: cell

                required property int index
                required property color color
                required property bool isSystem
                required property bool selected
                required property bool marked

                objectName: "colorCell" + cell.index
                width: root.list.cellSize
                height: root.list.cellSize

                EffectGestureDetector {
                    anchors.fill: parent
                    onLongPressed: root.list.mark(cell.index)

                    ColorSchemeBox {
                        anchors.fill: parent
                        primaryColor: cell.color
                        hasPrimaryColor: !cell.isSystem
                        variant: root.list.schemeVariant
                        isSelected: cell.selected
                        onClicked: root.list.select(cell.index)
                    }
                }
                RoundButton {
                    objectName: "removeColor"
                    anchors.centerIn: parent
                    visible: cell.marked
                    contentItem: KitIcon {
                        name: "delete"
                        size: 30
                        color: Theme.primary
                    }
                    onClicked: root.removeRequested()
                }
            }
        }
        Item {
            width: root.list.cellSize
            height: root.list.cellSize
            visible: !root.list.isRemoving

            RoundButton {
                objectName: "addColor"
                anchors.centerIn: parent
                contentItem: KitIcon {
                    name: "add"
                    size: 32
                    color: Theme.primary
                }
                onClicked: root.addRequested()
            }
        }
    }
}
