// The card an account form sits on: a rounded surface, its content laid
// out in one column with 24 pixels of padding.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    default property alias content: column.data

    implicitHeight: column.implicitHeight + 48
    radius: 14
    color: Theme.surfaceContainerLow
    border.color: Theme.outlineVariant

    Column {
        id: column
        x: 24
        y: 24
        width: root.width - 48
        spacing: 16
    }
}
