// A tinted notice of the machine page: an icon and a text on the tint of
// a tone, and an optional action button: at the end of the row when the
// panel is at least 420 wide, else under the text.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    required property string icon
    required property string text
    // The tone's colours.
    property color tint: Theme.surfaceContainerHighest
    property color foreground: Theme.onSurface
    // The button's label; none when empty.
    property string actionText: ""
    readonly property bool inlineAction: root.width >= 420

    signal actionTriggered

    implicitHeight: layout.implicitHeight + 24
    radius: 12
    color: root.tint

    GridLayout {
        id: layout
        x: 12
        y: 12
        width: parent.width - 24
        columns: root.inlineAction ? 3 : 2
        columnSpacing: 8
        rowSpacing: 4

        KitIcon {
            Layout.alignment: Qt.AlignTop
            name: root.icon
            color: root.foreground
        }
        Text {
            objectName: "reasonText"
            Layout.fillWidth: true
            text: root.text
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: root.foreground
        }
        Button {
            objectName: "reasonAction"
            Layout.columnSpan: root.inlineAction ? 1 : 2
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            visible: root.actionText.length > 0
            flat: true
            text: root.actionText
            onClicked: root.actionTriggered()
        }
    }
}
