// The referral page: the invite code and its link, the link as a QR code,
// the figures and the rules; a spinner until a code is known, and a
// failure view with Retry when none could be had.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    readonly property RefererPageModel model: referer

    // The controls follow the scheme and its accent.
    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.accent: root.colors.primary
    Material.foreground: root.colors.onSurface
    objectName: "refererPage"
    title: Tr.t("referer")

    RefererPageModel {
        id: referer
        context: root.context
        Component.onCompleted: referer.start()
    }

    BusyIndicator {
        objectName: "refererLoading"
        anchors.centerIn: parent
        visible: referer.screen === RefererPageModel.Loading
        running: visible
    }

    ColumnLayout {
        objectName: "refererFailed"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: referer.screen === RefererPageModel.Failed
        spacing: 12

        KitIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "cloud_off"
            size: 64
            color: root.colors.outline
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Tr.t("referLoadFailed")
            color: root.colors.onSurface
            font: Typography.bodyMedium
        }
        TonalButton {
            objectName: "retryReferer"
            Layout.alignment: Qt.AlignHCenter
            text: Tr.t("retry")
            onClicked: referer.retry()
        }
    }

    Flickable {
        id: content
        objectName: "refererContent"
        anchors.fill: parent
        visible: referer.screen === RefererPageModel.Content
        contentHeight: cards.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: CommonScrollBar {}

        ColumnLayout {
            id: cards
            x: 16
            y: 16
            width: content.width - 32
            spacing: 12

            // The code.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 32
                radius: 14
                color: root.colors.primaryContainer

                ColumnLayout {
                    id: header
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        KitIcon {
                            name: "card_giftcard"
                            size: 28
                            color: root.colors.onPrimaryContainer
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: Tr.t("referInviteTitle")
                            color: root.colors.onPrimaryContainer
                            font.family: Typography.titleMedium.family
                            font.pointSize: Typography.titleMedium.pointSize
                            font.weight: Font.Bold
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: Tr.t("referInviteSubtitle")
                        color: root.colors.onPrimaryContainer
                        font: Typography.bodyMedium
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: codeRow.implicitHeight + 8
                        radius: 8
                        color: "transparent"
                        border.color: Qt.alpha(root.colors.onPrimaryContainer, 0.3)

                        RowLayout {
                            id: codeRow
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 4
                            Text {
                                textFormat: Text.PlainText
                                objectName: "inviteCodeLine"
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: referer.codeLine
                                color: root.colors.onPrimaryContainer
                                font: Typography.titleSmall
                            }
                            TextButton {
                                objectName: "copyCode"
                                text: Tr.t("copy")
                                contentColor: root.colors.onPrimaryContainer
                                onClicked: referer.copyCode()
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: Tr.t("referShareHint")
                        color: root.colors.onPrimaryContainer
                        font: Typography.bodySmall
                    }
                }
            }

            // The QR code.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: qrColumn.implicitHeight + 32
                radius: 14
                color: root.colors.surfaceContainerLow

                ColumnLayout {
                    id: qrColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Tr.t("referQrShareTitle")
                            color: root.colors.onSurface
                            font: Typography.titleMedium
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: Tr.t("referQrScanHint")
                            color: root.colors.onSurfaceVariant
                            font: Typography.bodySmall
                        }
                    }
                    QrCodeItem {
                        id: qr
                        objectName: "qrCode"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 200
                        Layout.preferredHeight: 200
                        text: referer.inviteLink

                        MouseArea {
                            objectName: "qrArea"
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onPressAndHold: qrOptions.open()
                            onClicked: mouse => {
                                if (mouse.button === Qt.RightButton) {
                                    qrOptions.open();
                                }
                            }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        TonalButton {
                            objectName: "shareQr"
                            text: Tr.t("referShareQr")
                            onClicked: referer.shareQrCode()
                        }
                        TonalButton {
                            objectName: "saveQr"
                            text: Tr.t("referSaveQr")
                            onClicked: referer.saveQrCode()
                        }
                        PrimaryButton {
                            objectName: "copyLink"
                            text: Tr.t("copyLink")
                            onClicked: referer.copyLink()
                        }
                    }
                }
            }

            // The figures.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: statColumn.implicitHeight + 32
                radius: 14
                color: root.colors.surfaceContainerLow

                ColumnLayout {
                    id: statColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Text {
                        textFormat: Text.PlainText
                        text: Tr.t("referStatTitle")
                        color: root.colors.onSurface
                        font: Typography.titleMedium
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Repeater {
                            model: [
                                { name: "invitedCount", label: Tr.t("referInvitedCount"), value: referer.invitedCount, tint: root.colors.onSurface },
                                { name: "totalCommission", label: Tr.t("referTotalCommission"), value: referer.totalCommission, tint: root.colors.secondary }
                            ]
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                objectName: "tile_" + tile.modelData.name
                                // Equal shares of the row, whatever the
                                // figures' own widths; the texts fit in.
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: tileColumn.implicitHeight + 24
                                radius: 10
                                color: root.colors.surfaceContainer
                                ColumnLayout {
                                    id: tileColumn
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.margins: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 4
                                    Text {
                                        textFormat: Text.PlainText
                                        objectName: tile.modelData.name
                                        Layout.fillWidth: true
                                        horizontalAlignment: Text.AlignHCenter
                                        elide: Text.ElideRight
                                        text: tile.modelData.value
                                        color: tile.modelData.tint
                                        font.family: Typography.titleMedium.family
                                        font.pointSize: Typography.titleMedium.pointSize
                                        font.weight: Font.Bold
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.Wrap
                                        text: tile.modelData.label
                                        color: root.colors.onSurfaceVariant
                                        font: Typography.bodySmall
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // The rules.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: ruleColumn.implicitHeight + 32
                radius: 14
                color: root.colors.surfaceContainerLow

                ColumnLayout {
                    id: ruleColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    Text {
                        textFormat: Text.PlainText
                        text: Tr.t("referRuleTitle")
                        color: root.colors.onSurface
                        font: Typography.titleMedium
                    }
                    Repeater {
                        model: [Tr.t("referRule1"), referer.secondRule, Tr.t("referRule3")]
                        delegate: RowLayout {
                            id: rule
                            required property int index
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 10
                            Rectangle {
                                implicitWidth: 22
                                implicitHeight: 22
                                radius: 11
                                color: root.colors.primary
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: rule.index + 1
                                    color: root.colors.onPrimary
                                    font: Typography.labelSmall
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: rule.modelData
                                color: root.colors.onSurface
                                font: Typography.bodyMedium
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: Tr.t("referRuleNote")
                        color: root.colors.onSurfaceVariant
                        font: Typography.bodySmall
                    }
                }
            }

            PrimaryButton {
                objectName: "referFriend"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                text: Tr.t("referFriend")
                onClicked: invitationSheet.open()
            }
        }
    }

    QrOptionsSheet {
        id: qrOptions
        model: referer
    }

    InvitationTextSheet {
        id: invitationSheet
        model: referer
    }
}
