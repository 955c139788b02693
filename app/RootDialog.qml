// The one modal dialog of the root: a title, an emphasised heading, a text
// whose middle run (an address) is underlined in the primary colour, further
// lines, and Cancel and Confirm. A warning sign or an icon on a tile stands
// beside the texts (above them on a narrow window). The backdrop and Escape
// dismiss it. The update flow's messages have a dialog of their own.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

RootQueueDialog {
    id: root

    objectName: "rootDialog"
    readonly property bool compact: (parent ? parent.width : 0) < 420

    width: Math.min(340, (parent ? parent.width : 340) - 40)

    GridLayout {
        width: parent.width
        columns: root.compact || (!Root.dialogWarning && Root.dialogIcon === "") ? 1 : 2
        columnSpacing: 12
        rowSpacing: 8

        Label {
            textFormat: Text.PlainText
            visible: Root.dialogWarning
            text: "\u26A0"
            font.pixelSize: 28
            color: Root.theme.error
            Layout.alignment: root.compact ? Qt.AlignHCenter : Qt.AlignTop
        }
        Rectangle {
            objectName: "dialogIconTile"
            visible: Root.dialogIcon !== ""
            implicitWidth: 48
            implicitHeight: 48
            radius: 12
            color: Root.theme.primaryContainer
            Layout.alignment: root.compact ? Qt.AlignHCenter : Qt.AlignTop

            KitIcon {
                anchors.centerIn: parent
                name: Root.dialogIcon
                size: 28
                color: Root.theme.onPrimaryContainer
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Label {
                textFormat: Text.PlainText
                objectName: "dialogHeading"
                Layout.fillWidth: true
                visible: text !== ""
                text: Root.dialogHeading
                font.bold: true
                wrapMode: Text.Wrap
                color: Root.theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                visible: Root.dialogText !== "" || Root.dialogEmphasised !== ""
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                color: Root.theme.onSurface
                text: root._escaped(Root.dialogText)
                      + (Root.dialogEmphasised === "" ? ""
                         : "<u><font color=\"" + Root.theme.primary + "\">" + root._escaped(Root.dialogEmphasised) + "</font></u>")
                      + root._escaped(Root.dialogTextAfter)
            }
            Repeater {
                model: Root.dialogLines

                Label {
                    textFormat: Text.PlainText
                    required property string modelData

                    Layout.fillWidth: true
                    text: modelData
                    wrapMode: Text.Wrap
                    color: Root.theme.onSurfaceVariant
                }
            }
        }
    }

    footer: DialogButtonBox {
        TextButton {
            objectName: "dialogCancel"
            visible: Root.dialogCancelLabel !== ""
            text: Root.dialogCancelLabel
            onClicked: Root.answerDialog(false)
        }
        TextButton {
            objectName: "dialogConfirm"
            text: Root.dialogConfirmLabel
            onClicked: Root.answerDialog(true)
        }
    }

    function _escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
