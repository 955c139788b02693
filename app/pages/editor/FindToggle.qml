// A 28 x 28 text toggle of the find bar, on a tonal background while on.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    required property string label
    required property bool on

    signal flipped()

    implicitWidth: 28
    implicitHeight: 28
    radius: 6
    color: root.on ? Theme.secondaryContainer : "transparent"

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.label
        font: Typography.labelLarge
        color: root.on ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
    }
    TapHandler {
        cursorShape: Qt.PointingHandCursor
        onTapped: root.flipped()
    }
}
