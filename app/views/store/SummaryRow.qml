// A label and its value on one line.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

RowLayout {
    id: root

    property var colors: Theme
    property string label: ""
    property string value: ""
    property bool bold: false

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.label
        font.family: Typography.bodyMedium.family
        font.pixelSize: Typography.bodyMedium.pixelSize
        font.bold: root.bold
        color: root.colors.onSurface
    }
    Text {
        textFormat: Text.PlainText
        objectName: "value"
        text: root.value
        font.family: Typography.bodyMedium.family
        font.pixelSize: Typography.bodyMedium.pixelSize
        font.bold: root.bold
        color: root.colors.onSurface
    }
}
