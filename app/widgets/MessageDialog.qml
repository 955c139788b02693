// The question before a destructive or resetting step: Cancel and Confirm;
// only Confirm closes with a result (true).

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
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
        Button {
            objectName: "cancel"
            flat: true
            text: Tr.t("cancel")
            onClicked: root.close()
        },
        Button {
            objectName: "confirm"
            flat: true
            text: Tr.t("confirm")
            onClicked: root.finish(true)
        }
    ]
}
