// One row of the traffic card: an arrow in its colour, the amount, and the
// unit at the right end.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

RowLayout {
    id: root

    required property string arrow
    required property color arrowColor
    required property string amount
    required property string unit

    spacing: 8

    KitIcon {
        name: root.arrow
        size: 14
        color: root.arrowColor
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.amount
        font: Typography.bodySmall
        color: Theme.onSurface
        elide: Text.ElideRight
    }
    Text {
        textFormat: Text.PlainText
        text: root.unit
        font: Typography.bodySmall
        color: Qt.alpha(Theme.onSurface, 0.8)
    }
}
