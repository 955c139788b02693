// The card of the status message shown at the top of the window: its text
// and its action, if it has one. Made for the first message, then kept.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel

Pane {
    id: root

    Material.elevation: 4
    Material.background: Root.theme.surfaceContainerHigh
    padding: 16

    RowLayout {
        anchors.fill: parent

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Root.messages.currentText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: Root.theme.onSurface
        }
        Button {
            visible: Root.messages.currentActionLabel !== ""
            text: Root.messages.currentActionLabel
            flat: true
            onClicked: Root.messages.pressAction(Root.messages.currentId)
        }
    }
}
