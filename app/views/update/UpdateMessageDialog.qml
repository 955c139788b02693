// A message of the update flow, the root's dialog while it shows one: the
// title, the release's label in the headline style, a warning in the error
// colour followed by a blank line, the plain text, and its buttons (the
// second one left of the confirm button). The backdrop and Escape close it
// without an answer only when the message allows it. It opens with the
// confirm button focused (Space or Enter answers it), and keeps what it
// showed while it closes, so its fade never draws an empty box.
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
    title: root.heldTitle

    // What the root shows, held from the moment it stops showing it.
    property string heldTitle
    property string heldHeading
    property string heldWarning
    property string heldText
    property string heldConfirm
    property string heldSecond

    Binding {
        target: root
        property: "heldTitle"
        value: Root.dialogTitle
        when: root.shown
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: root
        property: "heldHeading"
        value: Root.dialogHeading
        when: root.shown
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: root
        property: "heldWarning"
        value: Root.dialogWarningText
        when: root.shown
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: root
        property: "heldText"
        value: Root.dialogText
        when: root.shown
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: root
        property: "heldConfirm"
        value: Root.dialogConfirmLabel
        when: root.shown
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: root
        property: "heldSecond"
        value: Root.dialogCancelLabel
        when: root.shown
        restoreMode: Binding.RestoreNone
    }

    onOpened: confirmButton.forceActiveFocus(Qt.PopupFocusReason)

    Column {
        width: parent.width
        spacing: 8

        Label {
            textFormat: Text.PlainText
            objectName: "updateHeading"
            width: parent.width
            visible: text !== ""
            text: root.heldHeading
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
            text: root.heldWarning !== "" ? root.heldWarning + "\n" : ""
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: Root.theme.error
        }
        Label {
            objectName: "updateText"
            width: parent.width
            visible: text !== ""
            textFormat: Text.PlainText
            text: root.heldText
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: Root.theme.onSurfaceVariant
        }
    }

    footer: DialogButtonBox {
        TextButton {
            objectName: "updateSecond"
            visible: root.heldSecond !== ""
            text: root.heldSecond
            onClicked: Root.answerDialog(false)
        }
        TextButton {
            id: confirmButton
            objectName: "updateConfirm"
            text: root.heldConfirm
            // A text button in the accent colour, as the kit's dialogs have:
            // a filled one took the theme's dark text on its dark fill.
            onClicked: Root.answerDialog(true)
        }
    }
}
