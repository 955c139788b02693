// The question on leaving a changed script: Cancel closes with false (leave
// without saving), Confirm with true (save); dismissed, it gives nothing
// and the editor stays as it is.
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
            objectName: "cancel"
            text: Tr.t("cancel")
            onClicked: root.finish(false)
        },
        TextButton {
            objectName: "confirm"
            text: Tr.t("confirm")
            onClicked: root.finish(true)
        }
    ]
}
