// Why a machine is stopped or failed: its icon and text on a tint of the
// tone, and an optional button, at the end of the row when the box is at
// least 420 wide, otherwise on a line of its own under the text.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    // A DedicatedTone value.
    required property int tone
    required property string icon
    required property string text
    // The button's text; none when empty.
    property string actionText: ""
    readonly property bool buttonInline: layout.buttonInline

    signal actionTriggered()

    objectName: "dedicated-reason-box"
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.alpha(palette.foreground, 0.1)

    DedicatedTonePalette {
        id: palette
        colors: Theme
        tone: root.tone
    }
    DedicatedReasonLayout {
        id: layout
        boxWidth: root.width
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            KitIcon {
                Layout.alignment: Qt.AlignTop
                name: root.icon
                size: 20
                color: palette.foreground
            }
            Text {
                textFormat: Text.PlainText
                objectName: "reasonText"
                Layout.fillWidth: true
                // Wrapped text: the row gives it what is left, not its one-line width.
                Layout.preferredWidth: 0
                text: root.text
                wrapMode: Text.Wrap
                font: Typography.bodyMedium
                color: Theme.onSurface
            }
            TextButton {
                objectName: "reasonActionInline"
                visible: root.actionText.length > 0 && root.buttonInline
                text: root.actionText
                Material.foreground: palette.foreground
                onClicked: root.actionTriggered()
            }
        }
        TextButton {
            objectName: "reasonActionBelow"
            Layout.alignment: Qt.AlignRight
            visible: root.actionText.length > 0 && !root.buttonInline
            text: root.actionText
            Material.foreground: palette.foreground
            onClicked: root.actionTriggered()
        }
    }
}
