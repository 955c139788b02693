// The cards of a dedicated tab section: two to a row in equal columns
// 12 apart when wide (an odd last card beside an empty cell), one to a row
// otherwise; rows 12 apart, aligned at their tops. Its children are a
// Repeater whose delegates take `cellWidth` (from the width the grid is
// given, not its own: the cells would otherwise size the grid that sizes
// them).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts

GridLayout {
    id: root

    required property bool wide
    required property real availableWidth
    readonly property real cellWidth: Math.max(0, root.wide ? (root.availableWidth - root.columnSpacing) / 2
                                                            : root.availableWidth)

    columns: root.wide ? 2 : 1
    columnSpacing: 12
    rowSpacing: 12
}
