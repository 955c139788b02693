// The card an account form sits on: a rounded surface, its content laid
// out in one column with 24 pixels of padding, its controls in the
// theme's scheme and accent wherever the page is shown.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Rectangle {
    id: root

    default property alias content: column.data

    implicitHeight: column.implicitHeight + 48
    radius: 14
    color: Theme.surfaceContainerLow
    border.color: Theme.outlineVariant
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
    Material.accent: Theme.primary

    Column {
        id: column
        x: 24
        y: 24
        width: root.width - 48
        spacing: 16
    }
}
