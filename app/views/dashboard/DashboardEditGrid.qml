// The dashboard's cards in edit mode: the model's cards as the editable
// grid starts them (moved by dragging, added and removed); its `updated`
// says when an edit was made.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

SuperGrid {
    id: root

    required property DashboardModel dashboard

    objectName: "editGrid"
    crossAxisCount: root.dashboard.columns
    mainAxisSpacing: root.dashboard.spacing
    crossAxisSpacing: root.dashboard.spacing
    // A file of its own: the grid's loaders make it outside this file.
    cardDelegate: Qt.createComponent(Qt.resolvedUrl("DashboardEntryCard.qml"))
    Component.onCompleted: root.setChildren(root.dashboard.cards.entries())

    SystemBackBlock {}
}
