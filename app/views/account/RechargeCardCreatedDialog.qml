// The card a creation minted: its code to copy, with its face value, and
// its share link. The copy actions leave the dialog open (their notices
// show on the page behind); Confirm, Escape or a tap outside close it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    required property RechargeCardPageModel model

    objectName: "rechargeCardCreatedDialog"
    title: Tr.t("rechargeCardCreated")

    Text {
        textFormat: Text.PlainText
        objectName: "createdLine"
        width: parent.width
        text: root.model.createdLine
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurfaceVariant
    }
    Item {
        width: parent.width
        height: 8
    }
    Rectangle {
        width: parent.width
        implicitHeight: code.implicitHeight + 24
        radius: 10
        color: root.colors.surfaceContainerHighest
        TextEdit {
            id: code
            textFormat: TextEdit.PlainText
            objectName: "createdCode"
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            readOnly: true
            selectByMouse: true
            wrapMode: Text.WrapAnywhere
            text: root.model.createdCode
            color: root.colors.onSurface
            font.family: Typography.titleMedium.family
            font.pointSize: Typography.titleMedium.pointSize
            font.weight: Font.Bold
            font.letterSpacing: 2
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        topPadding: 12
        text: Tr.t("rechargeCardShareTip")
        wrapMode: Text.Wrap
        font: Typography.bodySmall
        color: root.colors.onSurfaceVariant
    }

    // Stacked, in order, at the right: the three do not fit on one line.
    actions: [
        Column {
            TextButton {
                objectName: "createdCopyCode"
                anchors.right: parent.right
                text: Tr.t("rechargeCardCopyCode")
                onClicked: root.model.copyCode(root.model.createdCode)
            }
            TextButton {
                objectName: "createdCopyLink"
                anchors.right: parent.right
                text: Tr.t("rechargeCardCopyLink")
                onClicked: root.model.copyLink(root.model.createdCode)
            }
            TextButton {
                objectName: "createdConfirm"
                anchors.right: parent.right
                text: Tr.t("confirm")
                onClicked: root.close()
            }
        }
    ]
}
