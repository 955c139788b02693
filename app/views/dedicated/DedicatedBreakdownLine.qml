// One line of the refund breakdown: a label at the start, an amount in
// tabular digits at the end.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

RowLayout {
    id: root

    required property string label
    required property string value
    property bool strong: false

    spacing: 12

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.label
        wrapMode: Text.Wrap
        font.family: Typography.bodyMedium.family
        font.pixelSize: Typography.bodyMedium.pixelSize
        font.weight: root.strong ? Font.Bold : Font.Normal
        color: Theme.onSurface
    }
    Text {
        textFormat: Text.PlainText
        text: root.value
        font.family: root.strong ? Typography.headlineSmall.family : Typography.bodyMedium.family
        font.pixelSize: root.strong ? Typography.headlineSmall.pixelSize : Typography.bodyMedium.pixelSize
        font.weight: root.strong ? Font.Bold : Font.Normal
        color: root.strong ? Theme.primary : Theme.onSurface
    }
}
