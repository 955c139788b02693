// The question on leaving a changed script: Confirm closes with true (save),
// Don't save with false (leave without saving); Cancel, like a dismissal,
// gives nothing and the editor stays as it is, with its edits.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

CommonDialog {
    id: root

    title: Tr.t("tip")

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("saveChanges")
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurfaceVariant
    }

    actions: [
        TextButton {
            objectName: "dontSave"
            text: Tr.t("dontSave")
            onClicked: root.finish(false)
        },
        TextButton {
            objectName: "cancel"
            text: Tr.t("cancel")
            onClicked: root.close()
        },
        TextButton {
            objectName: "confirm"
            text: Tr.t("confirm")
            onClicked: root.finish(true)
        }
    ]
}
