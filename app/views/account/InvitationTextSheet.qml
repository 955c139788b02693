// The ready-made invitation text, to copy (which closes the sheet) or
// share, with the code and the link to copy on their own.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Drawer {
    id: root

    property var colors: Theme
    required property RefererPageModel model

    objectName: "invitationSheet"
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    height: Math.min(column.implicitHeight + 40, parent ? parent.height : column.implicitHeight)

    background: Rectangle {
        color: root.colors.surfaceContainerLow
        radius: 16
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 36
            implicitHeight: 4
            radius: 2
            color: root.colors.outlineVariant
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Tr.t("invitationTextTitle")
            color: root.colors.onSurface
            font: Typography.titleMedium
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Tr.t("referInvitationHint")
            wrapMode: Text.Wrap
            color: root.colors.onSurfaceVariant
            font: Typography.bodySmall
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.min(invitation.implicitHeight + 24, 240)
            radius: 8
            color: "transparent"
            border.color: root.colors.outlineVariant
            border.width: 1

            Flickable {
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                contentHeight: invitation.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: invitation
                    textFormat: TextEdit.PlainText
                    objectName: "invitationText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: root.model.invitationText
                    color: root.colors.onSurface
                    font: Typography.bodyMedium
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TonalButton {
                objectName: "copyInvitation"
                Layout.fillWidth: true
                icon.source: ""
                text: Tr.t("copyText")
                onClicked: {
                    root.model.copyInvitationText();
                    root.close();
                }
            }
            PrimaryButton {
                objectName: "shareInvitation"
                Layout.fillWidth: true
                icon.source: ""
                text: Tr.t("shareNow")
                onClicked: root.model.shareInvitationText()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextButton {
                objectName: "sheetCopyCode"
                Layout.fillWidth: true
                text: Tr.t("referCopyCode")
                onClicked: root.model.copyCode()
            }
            TextButton {
                objectName: "sheetCopyLink"
                Layout.fillWidth: true
                text: Tr.t("referCopyLink")
                onClicked: root.model.copyLink()
            }
        }
    }
}
