// The add sheet's body: the cards that can still be added, as inert
// previews in an 8-column grid, each with its add button. The sheet stays
// open and shrinks as cards are added.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Flickable {
    id: root

    required property DashboardCardList addable
    // Receives the grid entry of the chosen card.
    property var addAction: null

    implicitHeight: grid.implicitHeight + 32
    contentHeight: grid.implicitHeight + 32
    clip: true

    MasonryGrid {
        id: grid
        x: 16
        y: 16
        width: root.width - 32
        crossAxisCount: 8
        mainAxisSpacing: 16
        crossAxisSpacing: 16

        Repeater {
            model: root.addable
            delegate: Item {
                id: cell
                required property int card
                required property int span
                required property real cardHeight
                MasonryGrid.crossAxisCellCount: Math.min(8, cell.span)
                MasonryGrid.mainAxisCellCount: 0
                implicitHeight: cell.cardHeight

                AddedContainer {
                    anchors.fill: parent
                    card: cell.card
                    cardHeight: cell.cardHeight
                    onAdd: {
                        const add = root.addAction;
                        if (add !== null) {
                            add({ key: cell.card, crossAxisCellCount: cell.span, mainAxisCellCount: 0,
                                 cardHeight: cell.cardHeight });
                        }
                    }
                }
            }
        }
    }
}
