// A message of the update flow, the root's dialog while it shows one: the
// title, the release's label in the headline style, a warning in the error
// colour followed by a blank line, the plain text, and its buttons (the
// second one left of the confirm button). The backdrop and Escape close it
// without an answer only when the message allows it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

RootQueueDialog {
    id: root

    objectName: "updateMessageDialog"
    forUpdate: true
    width: Math.min(360, (parent ? parent.width : 360) - 40)
    Material.background: Root.theme.surfaceContainerHigh
    Material.foreground: Root.theme.onSurface

    Column {
        width: parent.width
        spacing: 8

        Label {
            objectName: "updateHeading"
            width: parent.width
            visible: text !== ""
            text: root.shown ? Root.dialogHeading : ""
            wrapMode: Text.Wrap
            font: Typography.headlineSmall
            color: Root.theme.onSurface
        }
        Label {
            objectName: "updateWarning"
            width: parent.width
            visible: text !== ""
            textFormat: Text.PlainText
            // The blank line after it, as part of the warning.
            text: root.shown && Root.dialogWarningText !== "" ? Root.dialogWarningText + "\n" : ""
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: Root.theme.error
        }
        Label {
            objectName: "updateText"
            width: parent.width
            visible: text !== ""
            textFormat: Text.PlainText
            text: root.shown ? Root.dialogText : ""
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: Root.theme.onSurfaceVariant
        }
    }

    footer: DialogButtonBox {
        TextButton {
            objectName: "updateSecond"
            visible: Root.dialogCancelLabel !== ""
            text: Root.dialogCancelLabel
            onClicked: Root.answerDialog(false)
        }
        TextButton {
            objectName: "updateConfirm"
            text: Root.dialogConfirmLabel
            // A text button in the accent colour, as the kit's dialogs have:
            // a filled one took the theme's dark text on its dark fill.
            onClicked: Root.answerDialog(true)
        }
    }
}
