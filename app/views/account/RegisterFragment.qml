// The registration page: an e-mail local part with a domain from the
// panel's list, the mailed code with its send button when the panel asks
// for one, a password and an invitation code on a card; a spinner
// while the panel's configuration is fetched. It closes itself once the
// account is made.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

PageFrame {
    id: root

    objectName: "registerFragment"
    title: Tr.t("registerTitle")

    RegisterPageModel {
        id: form
        context: root.context
        availableWidth: root.width
    }

    BusyIndicator {
        objectName: "configSpinner"
        anchors.centerIn: parent
        running: form.loadingConfig
        visible: form.loadingConfig
    }

    Flickable {
        anchors.fill: parent
        visible: !form.loadingConfig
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
                text: Tr.t("registerSubtitle")
                font: Typography.bodyMedium
                color: Theme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Row {
                width: parent.width
                spacing: 8
                AccountTextField {
                    objectName: "registerEmail"
                    width: parent.width - domain.width - 8
                    label: Tr.t("registerEmailLabel")
                    icon: "email"
                    value: form.emailPrefix
                    error: form.emailError
                    onEdited: text => form.emailPrefix = text
                }
                ComboBox {
                    id: domain
                    objectName: "registerDomain"
                    width: Math.min(160, parent.width / 2)
                    model: form.domains
                    currentIndex: form.selectedDomainIndex
                    onActivated: index => form.selectDomain(index)
                }
            }
            Row {
                width: parent.width
                spacing: 8
                visible: form.emailCodeRequired
                AccountTextField {
                    objectName: "registerCode"
                    width: parent.width - sendCode.width - 8
                    label: Tr.t("forgetPwdEmailCodeLabel")
                    icon: "verified_user"
                    value: form.emailCode
                    error: form.codeError
                    onEdited: text => form.emailCode = text
                }
                TonalButton {
                    id: sendCode
                    objectName: "registerSendCode"
                    width: 100
                    text: form.sendLabel
                    enabled: form.canSendCode
                    onClicked: form.sendCode()
                }
            }
            AccountTextField {
                objectName: "registerPassword"
                width: parent.width
                label: Tr.t("registerPasswordLabel")
                icon: "lock"
                value: form.password
                error: form.passwordError
                password: true
                hidden: form.passwordHidden
                onEdited: text => form.password = text
                onEyeClicked: form.togglePasswordHidden()
            }
            AccountTextField {
                objectName: "registerInvite"
                width: parent.width
                label: form.inviteLabel
                icon: "card_giftcard"
                value: form.inviteCode
                error: form.inviteError
                onEdited: text => form.inviteCode = text
                onAccepted: form.submit()
            }
            AccountSubmitButton {
                objectName: "registerButton"
                width: parent.width
                text: Tr.t("registerButton")
                busy: form.busy
                onClicked: form.submit()
            }
            TextButton {
                objectName: "backToLogin"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "arrow_back"
                text: Tr.t("registerBackToLogin")
                onClicked: form.back()
            }
        }
    }
}
