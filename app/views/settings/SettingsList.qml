// The scrolling body of a settings page: its rows and section headers
// stacked at the page's width, neighbouring rows parted by hairlines.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

Flickable {
    id: root

    default property alias rows: column.data

    contentWidth: width
    contentHeight: column.implicitHeight + 16
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        width: root.width
    }
    RowDividers {
        column: column
    }
}
