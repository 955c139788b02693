// The dedicated tab of a guest: a person icon, why an account is needed
// and the button that opens the sign-in page.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    signal loginRequested()

    objectName: "dedicated-login-card"
    implicitHeight: column.implicitHeight + 48
    radius: 14
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 12

        KitIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "person"
            size: 40
            color: Theme.primary
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Tr.t("dedicatedLoginTitle")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Typography.titleMedium.family
            font.pointSize: Typography.titleMedium.pointSize
            font.weight: Font.Bold
            color: Theme.onSurface
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Tr.t("dedicatedLoginHint")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: Theme.onSurfaceVariant
        }
        FilledButton {
            objectName: "dedicatedLoginButton"
            Layout.alignment: Qt.AlignHCenter
            text: Tr.t("dedicatedLoginAction")
            Material.accent: Theme.primary
            onClicked: root.loginRequested()
        }
    }
}
