// The card of a signed-out user on the support chat page.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    signal loginRequested()

    objectName: "support-login-required"
    implicitHeight: column.implicitHeight + 48
    radius: 16
    color: Theme.secondaryContainer

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 12

        KitIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "lock"
            size: 32
            color: Theme.primary
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Tr.t("supportLoginRequired")
            font: Typography.bodyMedium
            color: Theme.onSecondaryContainer
        }
        FilledButton {
            objectName: "support-login-action"
            Layout.alignment: Qt.AlignHCenter
            text: Tr.t("supportLoginAction")
            onClicked: root.loginRequested()
        }
    }
}
