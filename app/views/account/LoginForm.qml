// The sign-in form on a card: e-mail, password, remember the e-mail, the
// sign-in button with the sign-in's error under it, and the links to
// registration and password reset, scrolled when the page is too low.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Flickable {
    id: root

    // The seams of the page the form is on.
    required property PageContext context
    readonly property alias model: form

    objectName: "loginFragment"
    contentWidth: width
    contentHeight: Math.max(height, card.implicitHeight + 48)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    LoginPageModel {
        id: form
        context: root.context
        availableWidth: root.width
    }

    AccountCard {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(24, (root.contentHeight - card.height) / 2)
        width: form.cardWidth
        height: card.implicitHeight

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: Tr.t("loginTitle")
            font: Typography.headlineSmall
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: Tr.t("loginSubtitle")
            font: Typography.bodyMedium
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        AccountTextField {
            id: email
            objectName: "loginEmail"
            width: parent.width
            label: Tr.t("loginEmailLabel")
            icon: "email"
            value: form.email
            error: form.emailError
            onEdited: text => form.email = text
            onAccepted: password.field.forceActiveFocus()
        }
        AccountTextField {
            id: password
            objectName: "loginPassword"
            width: parent.width
            label: Tr.t("loginPasswordLabel")
            icon: "lock"
            value: form.password
            error: form.passwordError
            password: true
            hidden: form.passwordHidden
            onEdited: text => form.password = text
            onAccepted: form.submit()
            onEyeClicked: form.togglePasswordHidden()
        }
        CheckBox {
            objectName: "loginRemember"
            text: Tr.t("loginRememberMe")
            checked: form.remember
            onToggled: form.remember = checked
        }
        AccountSubmitButton {
            objectName: "loginButton"
            width: parent.width
            text: Tr.t("loginButton")
            iconName: "arrow_forward"
            busy: form.busy
            onClicked: form.submit()
        }
        Text {
            textFormat: Text.PlainText
            objectName: "loginError"
            width: parent.width
            visible: text.length > 0
            text: form.error
            font: Typography.bodyMedium
            color: Theme.error
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            TextButton {
                objectName: "registerLink"
                text: Tr.t("loginRegisterLink")
                onClicked: form.openRegistration()
            }
            TextButton {
                objectName: "forgotPasswordLink"
                text: Tr.t("loginForgotPasswordLink")
                onClicked: form.openPasswordReset()
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: form.copyright
            font: Typography.bodySmall
            color: Theme.outline
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
