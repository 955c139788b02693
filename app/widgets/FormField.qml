// One field of a dialog's form: its label above it, always visible (a
// filled field keeps saying what it is), the field itself, and the field's
// message below while there is one.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Column {
    id: root

    required property string label
    // The message under the field; empty while the field is fine.
    property string error: ""
    // The field, laid out at the form's width.
    default property alias field: holder.data

    spacing: 4

    Text {
        textFormat: Text.PlainText
        objectName: "fieldLabel"
        width: root.width
        text: root.label
        font: Typography.bodySmall
        color: Theme.onSurfaceVariant
        elide: Text.ElideRight
    }
    Item {
        id: holder
        width: root.width
        height: childrenRect.height
    }
    Text {
        textFormat: Text.PlainText
        width: root.width
        visible: text.length > 0
        text: root.error
        font: Typography.bodySmall
        color: Theme.error
        wrapMode: Text.Wrap
    }
}
