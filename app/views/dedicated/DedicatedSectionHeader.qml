// A section title of the dedicated tab, in bold, with an optional text at
// the right end.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

RowLayout {
    id: root

    required property string title
    property string trailing: ""

    spacing: 8

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.title
        elide: Text.ElideRight
        font.family: Typography.titleMedium.family
        font.pointSize: Typography.titleMedium.pointSize
        font.weight: Font.Bold
        color: Theme.onSurface
    }
    Text {
        textFormat: Text.PlainText
        objectName: "sectionTrailing"
        visible: root.trailing.length > 0
        text: root.trailing
        font: Typography.bodySmall
        color: Theme.onSurfaceVariant
    }
}
