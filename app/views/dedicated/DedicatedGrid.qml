// The cards of a dedicated tab section: two to a row in equal columns
// 12 apart when wide (an odd last card beside an empty cell), one to a row
// otherwise; rows 12 apart, aligned at their tops. Its children are a
// Repeater whose delegates take `cellWidth`.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts

GridLayout {
    id: root

    required property bool wide
    readonly property real cellWidth: root.wide ? (root.width - root.columnSpacing) / 2 : root.width

    columns: root.wide ? 2 : 1
    columnSpacing: 12
    rowSpacing: 12
}
