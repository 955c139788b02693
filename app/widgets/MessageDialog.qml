// The question before a destructive or resetting step: Cancel and Confirm;
// only Confirm closes with a result (true).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonDialog {
    id: root

    property string message: ""

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: root.message
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurfaceVariant
    }

    actions: [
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
