// The question before an IP change: what the change does and its scope,
// with Cancel and Change. Any other way of closing answers no.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    required property DedicatedMachinePageModel model

    objectName: "dedicatedChangeIpDialog"
    title: Tr.t("dedicatedChangeIpConfirmTitle")

    KitIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "swap_horiz"
        size: 32
        color: root.colors.primary
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("dedicatedChangeIpConfirmBody", [root.model.changeIpScope])
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurfaceVariant
    }

    // Cancel first, the action last, as every dialog has them.
    actions: [
        TextButton {
            objectName: "dedicated-change-ip-cancel"
            text: Tr.t("cancel")
            onClicked: root.model.answerChangeIp(false)
        },
        TextButton {
            objectName: "dedicated-change-ip-confirm"
            text: Tr.t("dedicatedChangeIpConfirm")
            onClicked: root.model.answerChangeIp(true)
        }
    ]
}
