// A setting choice as a card holding a text.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonCard {
    id: root

    property string label: ""

    pressable: true

    Item {
        implicitWidth: caption.implicitWidth + 24
        implicitHeight: caption.implicitHeight + 24
        Text {
            id: caption
            textFormat: Text.PlainText
            x: 12
            y: 12
            text: root.label
            font: Typography.bodyMedium
            color: root.foreground
        }
    }
}
