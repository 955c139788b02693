// The first connection synchronising: a disabled button with a spinner and
// which part it waits for (the subscription or its nodes).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property StartButtonModel model
    readonly property string textKey: root.model.progressKey

    objectName: "progressButton"
    implicitHeight: 48
    implicitWidth: row.implicitWidth + 48
    radius: 24
    color: Theme.primaryContainer

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            padding: 0
            running: true
            Material.accent: Qt.alpha(Theme.onPrimaryContainer, 0.85)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "progressText"
            anchors.verticalCenter: parent.verticalCenter
            text: Tr.t(root.textKey)
            font.family: Typography.titleMedium.family
            font.pixelSize: 16
            font.weight: Font.Medium
            color: Theme.onPrimaryContainer
        }
    }
}
