// A titled card of the dedicated pages; its children stand under the title.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    property string title: ""
    default property alias content: body.data

    implicitHeight: body.implicitHeight + 32
    radius: 16
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: root.title.length > 0
            text: root.title
            font: Typography.titleMedium
            color: Theme.onSurface
        }
    }
}
