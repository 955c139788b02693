// The dashboard's cards outside edit mode: the model's cards in masonry
// columns, each over its span at its height.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

MasonryGrid {
    id: root

    required property DashboardModel dashboard

    objectName: "dashboardGrid"
    crossAxisCount: root.dashboard.columns
    mainAxisSpacing: root.dashboard.spacing
    crossAxisSpacing: root.dashboard.spacing

    Repeater {
        model: root.dashboard.cards
        delegate: Item {
            id: cell
            required property int card
            required property int span
            required property real cardHeight
            objectName: "card" + cell.card
            MasonryGrid.crossAxisCellCount: cell.span
            MasonryGrid.mainAxisCellCount: 0
            implicitHeight: cell.cardHeight

            DashboardCard {
                anchors.fill: parent
                card: cell.card
                cardHeight: cell.cardHeight
            }
        }
    }
}
