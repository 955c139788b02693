// The status badge of a dedicated machine: a pill in its tone's background
// holding the status icon and word in the tone's foreground. The compact
// form (on the card) is slightly smaller. One accessible element.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property string text
    required property string icon
    // A DedicatedTone value.
    required property int tone
    property bool compact: false

    objectName: "dedicated-status-chip"
    implicitWidth: row.implicitWidth + (root.compact ? 12 : 16)
    implicitHeight: row.implicitHeight + (root.compact ? 4 : 6)
    radius: height / 2
    color: palette.background

    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    DedicatedTonePalette {
        id: palette
        colors: Theme
        tone: root.tone
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: root.compact ? 3 : 4

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: root.compact ? 13 : 14
            color: palette.foreground
        }
        Text {
            textFormat: Text.PlainText
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: palette.foreground
            font.family: Typography.labelSmall.family
            font.pointSize: Typography.labelSmall.pointSize
            font.weight: Font.Bold
        }
    }
}
