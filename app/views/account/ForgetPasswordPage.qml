// The password reset page: the e-mail, the code with its send button (a
// countdown while the wait before the next code runs) and the new
// password on a card. Everything it shows lives for the whole process, so
// reopening it finds the texts and a running countdown again.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

PageFrame {
    id: root

    objectName: "forgetPasswordPage"
    title: Tr.t("forgetPwdTitle")

    ForgetPasswordPageModel {
        id: form
        context: root.context
        availableWidth: root.width
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: card.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        AccountCard {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            width: form.cardWidth
            height: card.implicitHeight

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Tr.t("forgetPwdSubtitle")
                font: Typography.bodyMedium
                color: Theme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            AccountTextField {
                objectName: "resetEmail"
                width: parent.width
                label: Tr.t("forgetPwdEmailLabel")
                icon: "email"
                value: form.email
                error: form.emailError
                onEdited: text => form.email = text
            }
            Row {
                width: parent.width
                spacing: 8
                AccountTextField {
                    objectName: "resetCode"
                    width: parent.width - send.width - 8
                    label: Tr.t("forgetPwdEmailCodeLabel")
                    icon: "verified_user"
                    value: form.emailCode
                    error: form.codeError
                    onEdited: text => form.emailCode = text
                }
                TonalButton {
                    id: send
                    objectName: "sendCode"
                    width: 100
                    text: form.sendLabel
                    enabled: form.canSendCode
                    onClicked: form.sendCode()
                }
            }
            AccountTextField {
                objectName: "resetPassword"
                width: parent.width
                label: Tr.t("forgetPwdNewPasswordLabel")
                icon: "lock"
                value: form.newPassword
                error: form.passwordError
                password: true
                hidden: form.passwordHidden
                onEdited: text => form.newPassword = text
                onAccepted: form.resetPassword()
                onEyeClicked: form.togglePasswordVisibility()
            }
            AccountSubmitButton {
                objectName: "resetButton"
                width: parent.width
                text: Tr.t("forgetPwdResetButton")
                busy: form.busy
                onClicked: form.resetPassword()
            }
            TextButton {
                objectName: "backToLogin"
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tr.t("forgetPwdBackToLogin")
                onClicked: form.back()
            }
        }
    }
}
