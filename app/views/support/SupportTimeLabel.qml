// A time label between messages of the support chat.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    required property string timeText

    implicitHeight: label.implicitHeight + 16

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.timeText
        font: Typography.bodySmall
        color: Theme.onSurfaceVariant
    }
}
