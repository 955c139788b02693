// Recharge cards: how they work, minting one from the balance, redeeming a
// recharge or gift card code, and the cards the user made. The panel's
// settings (the defaults until they come) and the cards load at opening and
// when pulled down.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    readonly property RechargeCardPageModel model: cards
    property bool rulesOpen: false

    // The controls follow the scheme and its accent.
    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.accent: root.colors.primary
    Material.foreground: root.colors.onSurface
    objectName: "rechargeCardPage"
    title: Tr.t("rechargeCardTitle")

    RechargeCardPageModel {
        id: cards
        context: root.context
        Component.onCompleted: cards.start()
    }

    Flickable {
        id: list
        objectName: "rechargeList"
        anchors.fill: parent
        // Pulled down even when shorter than the window.
        boundsBehavior: Flickable.DragOverBounds
        contentHeight: column.implicitHeight + 32
        ScrollBar.vertical: CommonScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: list.width - 32
            spacing: 12

            // How it works.
            RechargeCardSection {
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Tr.t("rechargeCardIntro")
                    color: root.colors.onSurface
                    font: Typography.bodyMedium
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "cardsDisabled"
                    Layout.fillWidth: true
                    visible: !cards.cardsEnabled
                    wrapMode: Text.Wrap
                    text: Tr.t("rechargeCardDisabled")
                    color: root.colors.error
                    font: Typography.bodyMedium
                }
                ItemDelegate {
                    objectName: "toggleRules"
                    Layout.fillWidth: true
                    leftPadding: 0
                    text: Tr.t("rechargeCardHowto")
                    onClicked: root.rulesOpen = !root.rulesOpen
                    CommonExpandIcon {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        expand: root.rulesOpen
                        color: root.colors.onSurfaceVariant
                    }
                }
                ColumnLayout {
                    objectName: "rules"
                    Layout.fillWidth: true
                    visible: root.rulesOpen
                    spacing: 6
                    Repeater {
                        model: 6
                        delegate: RowLayout {
                            id: rule
                            required property int index
                            Layout.fillWidth: true
                            spacing: 8
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 7
                                implicitWidth: 5
                                implicitHeight: 5
                                radius: 2.5
                                color: root.colors.primary
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: rule.index === 0 ? Tr.t("rechargeCardRuleFunding")
                                    : rule.index === 1 ? Tr.t("rechargeCardRuleNoFee")
                                    : rule.index === 2 ? cards.limitsRule
                                    : rule.index === 3 ? cards.expireRule
                                    : rule.index === 4 ? Tr.t("rechargeCardRuleNoSelf")
                                    : Tr.t("rechargeCardRuleKeepSafe")
                                color: root.colors.onSurfaceVariant
                                font: Typography.bodySmall
                            }
                        }
                    }
                }
            }

            // Create a card.
            RechargeCardSection {
                Layout.fillWidth: true
                title: Tr.t("rechargeCardCreateSection")
                Text {
                    textFormat: Text.PlainText
                    objectName: "funds"
                    Layout.fillWidth: true
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    text: cards.fundsLine
                    color: root.colors.onSurfaceVariant
                    font: Typography.bodyMedium
                }
                TextField {
                    id: faceValue
                    objectName: "faceValue"
                    Layout.fillWidth: true
                    enabled: cards.cardsEnabled
                    placeholderText: cards.amountHint
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onTextChanged: cards.amountText = faceValue.text
                }
                AccountSubmitButton {
                    objectName: "createCard"
                    Layout.fillWidth: true
                    busy: cards.creating
                    enabled: !cards.creating && cards.cardsEnabled
                    text: Tr.t("rechargeCardCreateBtn")
                    onClicked: cards.create()
                }
            }

            // Redeem a code.
            RechargeCardSection {
                Layout.fillWidth: true
                title: Tr.t("rechargeCardRedeemSection")
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Tr.t("rechargeCardRedeemHint")
                    color: root.colors.onSurfaceVariant
                    font: Typography.bodySmall
                }
                TextField {
                    id: code
                    objectName: "redeemCode"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("rechargeCardRedeemPlaceholder")
                    inputMethodHints: Qt.ImhUppercaseOnly
                    onTextChanged: cards.codeText = code.text
                }
                AccountSubmitButton {
                    objectName: "redeemCard"
                    Layout.fillWidth: true
                    busy: cards.redeeming
                    enabled: !cards.redeeming
                    text: Tr.t("rechargeCardRedeemBtn")
                    onClicked: cards.redeem()
                }
            }

            // My cards.
            RechargeCardSection {
                Layout.fillWidth: true
                title: Tr.t("rechargeCardMyCards")
                Text {
                    textFormat: Text.PlainText
                    objectName: "noCards"
                    visible: !cards.hasCards
                    text: Tr.t("rechargeCardEmpty")
                    color: root.colors.onSurfaceVariant
                    font: Typography.bodyMedium
                }
                Repeater {
                    model: cards.cards
                    delegate: RechargeCardRow {
                        Layout.fillWidth: true
                        page: cards
                    }
                }
            }
        }
    }

    // The model clears the inputs after a redemption or a creation.
    Connections {
        target: cards
        function onInputsChanged() {
            if (faceValue.text !== cards.amountText) {
                faceValue.text = cards.amountText;
            }
            if (code.text !== cards.codeText) {
                code.text = cards.codeText;
            }
        }
    }

    PullToRefresh {
        target: list
        refreshing: cards.refreshing
        onRefreshRequested: cards.refresh()
    }
}
