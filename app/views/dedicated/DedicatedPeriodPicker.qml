// The billing periods of an offer or a renewal as tiles, two to a row above
// three periods, otherwise all in one row, of equal widths; a last row that
// is not full keeps the others' tile width. It shows the selection the
// model gives and reports a tap (`picked`); nothing at all without periods.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel

GridLayout {
    id: root

    // Roles: periodKey, label, priceText, monthlyText, selected; `columns`.
    required property var periods
    readonly property int tileColumns: Math.max(1, root.periods.columns)

    signal picked(string periodKey)

    objectName: "dedicated-period-picker"
    visible: root.periods.columns > 0
    columns: root.tileColumns
    columnSpacing: 12
    rowSpacing: 12

    Repeater {
        model: root.periods

        DedicatedPeriodTile {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: (root.width - (root.tileColumns - 1) * root.columnSpacing) / root.tileColumns
            Layout.maximumWidth: Layout.preferredWidth
            onChosen: key => root.picked(key)
        }
    }
}
