// The start and stop button: a 56-high floating button with the animated
// play-to-pause icon and "Start" or "Stop"; it is as wide as its label
// needs.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

AbstractButton {
    id: root

    required property StartButtonModel model
    readonly property bool started: root.model.started
    // 0 shows play, 1 pause; runs over 200 ms, always towards the state of
    // the moment.
    property real progress: root.model.running ? 1 : 0

    Behavior on progress {
        NumberAnimation {
            duration: 200
        }
    }

    objectName: "startStopButton"
    text: Tr.t(root.started ? "stop" : "start")
    implicitHeight: 56
    implicitWidth: metrics.advanceWidth + 16 + 56
    Accessible.name: root.text

    TextMetrics {
        id: metrics
        font.family: Typography.titleMedium.family
        font.pointSize: Typography.titleMedium.pointSize
        font.weight: Font.Medium
        text: root.text
    }

    background: Rectangle {
        radius: 16
        color: Theme.primaryContainer
        layer.enabled: true

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Theme.onPrimaryContainer
            opacity: root.pressed ? 0.1 : root.hovered ? 0.08 : 0
        }
    }
    contentItem: Item {
        Item {
            width: 56
            height: 56
            KitIcon {
                anchors.centerIn: parent
                name: "play_arrow"
                size: 24
                color: Theme.onPrimaryContainer
                opacity: 1 - root.progress
                rotation: root.progress * 90
            }
            KitIcon {
                anchors.centerIn: parent
                name: "pause"
                size: 24
                color: Theme.onPrimaryContainer
                opacity: root.progress
                rotation: (root.progress - 1) * 90
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "startStopLabel"
            x: 56
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: metrics.font
            color: Theme.onPrimaryContainer
        }
    }
}
