// The dashboard's add sheet: the cards that can still be added, in a side
// or bottom sheet. Loaded by address when first opened.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

AdaptiveSheetScaffold {
    id: root

    required property DashboardCardList addable
    // Receives the grid entry of the chosen card.
    property var addAction: null

    title: Tr.t("add")

    AddDashboardWidgetModal {
        width: parent.width
        height: Math.max(implicitHeight, parent.height)
        addable: root.addable
        addAction: root.addAction
    }
}
