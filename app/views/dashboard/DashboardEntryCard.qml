// A card of the editable dashboard grid: the grid's loaders make it and
// hand it its entry (the card's key and height) once made.

pragma ComponentBehavior: Bound

import QtQuick
import Qel

DashboardCard {
    id: root

    property var entry: null

    card: root.entry ? root.entry.key : -1
    cardHeight: root.entry ? root.entry.cardHeight : 0
}
