// A row that opens a page; the page's result arrives through `closedWith`.
pragma ComponentBehavior: Bound

import QtQml
import Qel.Widgets

ListItemDelegate {
    property Component page: null
    property real maxWidth: 360
    property bool blur: true

    signal closedWith(var result)

    kind: ListItemDelegate.Open
}
