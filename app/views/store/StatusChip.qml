// A status on a pill: the text in the tone's colour, semi-bold, on a light
// tint of that colour edged with a stronger one.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    required property string text
    required property color tone

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: Qt.alpha(root.tone, 0.12)
    border.color: Qt.alpha(root.tone, 0.4)
    border.width: 1

    Text {
        id: label
        textFormat: Text.PlainText
        objectName: "statusText"
        anchors.centerIn: parent
        text: root.text
        color: root.tone
        font.family: Typography.labelSmall.family
        font.pointSize: Typography.labelSmall.pointSize
        font.weight: Font.DemiBold
    }
}
