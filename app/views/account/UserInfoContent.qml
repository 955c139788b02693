// The signed-in account: the account card with its settings, help and
// support with the top-up, and the sign-out. Pulled down, it syncs.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    required property PageContext context
    // The account entry's sync; without one the content syncs on its own.
    property AccountSync accountSync: null
    readonly property UserInfoContentModel model: account
    property bool settingsOpen: false
    property bool topUpOpen: false

    objectName: "userInfoContent"
    // The controls follow the scheme and its accent.
    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.accent: root.colors.primary
    Material.foreground: root.colors.onSurface
    opacity: 0
    Component.onCompleted: root.opacity = 1
    Behavior on opacity {
        NumberAnimation {
            duration: 800
            easing.type: Easing.InQuad
        }
    }

    UserInfoContentModel {
        id: account
        context: root.context
        accountSync: root.accountSync
        Component.onCompleted: account.start()
    }

    Flickable {
        id: list
        objectName: "accountList"
        anchors.fill: parent
        boundsBehavior: Flickable.DragOverBounds
        contentHeight: column.implicitHeight + 32
        ScrollBar.vertical: CommonScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: list.width - 32
            spacing: 12

            // The account.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 32
                radius: 14
                color: root.colors.surfaceContainerLow

                ColumnLayout {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Rectangle {
                            implicitWidth: 44
                            implicitHeight: 44
                            radius: 22
                            color: root.colors.primaryContainer
                            Text {
                                textFormat: Text.PlainText
                                objectName: "avatarLetter"
                                anchors.centerIn: parent
                                text: account.avatarLetter
                                color: root.colors.onPrimaryContainer
                                font: Typography.titleMedium
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                textFormat: Text.PlainText
                                objectName: "accountEmail"
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: account.email
                                color: root.colors.onSurface
                                font: Typography.titleSmall
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 6
                                Repeater {
                                    // Fixed models: a changing list would make new delegates
                                    // while the layouts around them are being laid out.
                                    model: ["plan", "expiry"]
                                    delegate: Rectangle {
                                        id: tag
                                        required property string modelData
                                        readonly property string label: tag.modelData === "plan" ? account.planTag
                                                                                                 : account.expiryTag
                                        implicitWidth: tagText.implicitWidth + 16
                                        implicitHeight: tagText.implicitHeight + 6
                                        radius: height / 2
                                        color: root.colors.secondaryContainer
                                        Text {
                                            id: tagText
                                            textFormat: Text.PlainText
                                            anchors.centerIn: parent
                                            text: tag.label
                                            color: root.colors.onSecondaryContainer
                                            font: Typography.labelSmall
                                        }
                                    }
                                }
                            }
                        }
                        CommonExpandIcon {
                            expand: root.settingsOpen
                            color: root.colors.onSurfaceVariant
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Repeater {
                            model: ["balance", "traffic"]
                            delegate: Rectangle {
                                id: tile
                                required property string modelData
                                readonly property bool isBalance: tile.modelData === "balance"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: tileColumn.implicitHeight + 20
                                radius: 10
                                color: root.colors.surfaceContainer
                                ColumnLayout {
                                    id: tileColumn
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Text {
                                        textFormat: Text.PlainText
                                        Layout.alignment: Qt.AlignHCenter
                                        text: tile.isBalance ? Tr.t("userCenterBalanceCommission") : Tr.t("trafficUsage")
                                        color: root.colors.onSurfaceVariant
                                        font: Typography.bodySmall
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        objectName: tile.modelData
                                        Layout.alignment: Qt.AlignHCenter
                                        text: tile.isBalance ? account.balance : account.traffic
                                        color: root.colors.onSurface
                                        font: Typography.titleSmall
                                    }
                                }
                            }
                        }
                    }
                    ColumnLayout {
                        objectName: "accountSettings"
                        Layout.fillWidth: true
                        visible: root.settingsOpen
                        spacing: 0
                        Repeater {
                            model: ["auto_renewal", "remind_expire", "remind_traffic"]
                            delegate: RowLayout {
                                id: setting
                                required property string modelData
                                readonly property bool on: setting.modelData === "auto_renewal" ? account.autoRenewal
                                                         : setting.modelData === "remind_expire" ? account.remindExpire
                                                         : account.remindTraffic
                                readonly property string label: setting.modelData === "auto_renewal"
                                                                ? Tr.t("userCenterAutoRenewal")
                                                                : setting.modelData === "remind_expire"
                                                                  ? Tr.t("userCenterRemindExpire")
                                                                  : Tr.t("userCenterRemindTraffic")
                                Layout.fillWidth: true
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: !renewalHelp.visible
                                    text: setting.label
                                    color: root.colors.onSurface
                                    font: Typography.bodyMedium
                                }
                                ToolButton {
                                    id: renewalHelp
                                    objectName: renewalHelp.visible ? "autoRenewHelp" : ""
                                    visible: setting.modelData === "auto_renewal"
                                    contentItem: KitIcon {
                                        name: "info_outline"
                                        size: 18
                                        color: root.colors.onSurfaceVariant
                                    }
                                    onClicked: account.showAutoRenewHelp()
                                }
                                Item {
                                    Layout.fillWidth: renewalHelp.visible
                                }
                                Switch {
                                    objectName: "setting_" + setting.modelData
                                    checked: setting.on
                                    enabled: !account.settingsBusy
                                    onToggled: {
                                        account.setSetting(setting.modelData, checked);
                                        // The held account decides the position.
                                        checked = Qt.binding(() => setting.on);
                                    }
                                }
                            }
                        }
                    }
                }
                // The header toggles the settings.
                MouseArea {
                    objectName: "toggleSettings"
                    width: parent.width
                    height: 76
                    onClicked: root.settingsOpen = !root.settingsOpen
                }
            }

            // Help and support.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: help.implicitHeight + 32
                radius: 14
                color: root.colors.surfaceContainerLow

                ColumnLayout {
                    id: help
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        text: Tr.t("userCenterHelpSupport")
                        color: root.colors.onSurface
                        font: Typography.titleMedium
                    }
                    ItemDelegate {
                        id: rechargeEntry
                        objectName: "openRechargeCards"
                        Layout.fillWidth: true
                        leftPadding: 52
                        rightPadding: 44
                        text: Tr.t("rechargeCardTitle")
                        onClicked: account.openPage("RechargeCardPage")
                        // The title over what the page offers, and a
                        // chevron: it opens a page.
                        contentItem: Column {
                            spacing: 2
                            Text {
                                width: parent.width
                                text: rechargeEntry.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Typography.bodyLarge
                                color: root.colors.onSurface
                            }
                            Text {
                                objectName: "rechargeCardsSubtitle"
                                width: parent.width
                                text: Tr.t("rechargeCardEntrySubtitle")
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Typography.bodySmall
                                color: root.colors.onSurfaceVariant
                            }
                        }
                        KitIcon {
                            objectName: "rechargeCardsChevron"
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron_right"
                            size: 22
                            color: root.colors.onSurfaceVariant
                        }
                        KitIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 17
                            anchors.verticalCenter: parent.verticalCenter
                            name: "card_giftcard"
                            size: 22
                            color: root.colors.onSurfaceVariant
                        }
                    }
                    ItemDelegate {
                        objectName: "toggleTopUp"
                        Layout.fillWidth: true
                        leftPadding: 52
                        text: Tr.t("userCenterDeposit")
                        onClicked: root.topUpOpen = !root.topUpOpen
                        KitIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 17
                            anchors.verticalCenter: parent.verticalCenter
                            name: "account_balance_wallet"
                            size: 22
                            color: root.colors.onSurfaceVariant
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: root.topUpOpen
                        spacing: 8
                        TextField {
                            id: amount
                            objectName: "topUpAmount"
                            Connections {
                                target: account
                                function onTopUpOrdered() {
                                    amount.clear();
                                }
                            }
                            Layout.fillWidth: true
                            placeholderText: Tr.t("userCenterDepositHint")
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                        }
                        PrimaryButton {
                            objectName: "topUp"
                            enabled: !account.topUpBusy
                            text: Tr.t("userCenterDepositAction")
                            onClicked: account.startTopUp(amount.text)
                        }
                    }
                    ItemDelegate {
                        objectName: "openFaq"
                        Layout.fillWidth: true
                        leftPadding: 52
                        text: Tr.t("userCenterFaqTitle")
                        onClicked: account.openPage("FaqPage")
                        KitIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 17
                            anchors.verticalCenter: parent.verticalCenter
                            name: "quiz"
                            size: 22
                            color: root.colors.onSurfaceVariant
                        }
                    }
                    ItemDelegate {
                        objectName: "openSupport"
                        Layout.fillWidth: true
                        leftPadding: 52
                        text: Tr.t("userCenterOnlineSupport")
                        onClicked: account.openPage("SupportChatPage")
                        // The chat icon carries the support center's unread dot.
                        Item {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            KitIcon {
                                anchors.centerIn: parent
                                name: "chat"
                                size: 22
                                color: root.colors.onSurfaceVariant
                            }
                            SupportUnreadBadge {
                                objectName: "supportUnreadBadge"
                                anchors.right: parent.right
                                anchors.top: parent.top
                            }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        TextButton {
                            text: Tr.t("userCenterOfficialWebsite")
                            onClicked: account.openLink("website")
                        }
                        TextButton {
                            text: Tr.t("userCenterJoinGroup")
                            onClicked: account.openLink("groupChat")
                        }
                        TextButton {
                            text: Tr.t("userCenterClientDownload")
                            onClicked: account.openLink("download")
                        }
                    }
                }
            }

            TextButton {
                objectName: "signOut"
                Layout.alignment: Qt.AlignHCenter
                text: Tr.t("logoutConfirmAction")
                Material.foreground: root.colors.error
                onClicked: account.confirmSignOut()
            }
        }
    }

    PullToRefresh {
        target: list
        refreshing: account.syncing
        onRefreshRequested: account.pullToRefresh()
    }
}
