// Cards, chips, scheme boxes and the small status views in their main states.

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Flickable {
    id: root

    contentHeight: column.implicitHeight + 32
    clip: true

    component Caption: Text {
        font: Typography.labelLarge
        color: Theme.onSurfaceVariant
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Caption { text: "CommonCard: plain, plain selected, filled, filled selected, with header" }
        Flow {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: [
                    { filled: false, selected: false },
                    { filled: false, selected: true },
                    { filled: true, selected: false },
                    { filled: true, selected: true },
                ]
                delegate: CommonCard {
                    required property var modelData
                    width: 150
                    height: 96
                    pressable: true
                    filled: modelData.filled
                    isSelected: modelData.selected
                    infoLabel: modelData.filled ? "Traffic" : "Network"
                    infoIcon: modelData.filled ? "data_usage" : "wifi"
                    Text {
                        leftPadding: 16
                        text: "12.5 GB"
                        font: Typography.titleMedium
                        color: Theme.onSurface
                    }
                }
            }
        }

        Caption { text: "SettingInfoCard, SettingTextCard, CommonChip" }
        Flow {
            Layout.fillWidth: true
            spacing: 12
            SettingInfoCard { label: "Light"; iconName: "light_mode"; isSelected: true }
            SettingInfoCard { label: "Dark"; iconName: "dark_mode" }
            SettingTextCard { label: "Rule"; isSelected: true }
            SettingTextCard { label: "Global" }
            CommonChip { label: "Action chip"; avatar: "bolt" }
            CommonChip { label: "Deletable"; deletable: true }
        }

        Caption { text: "ColorSchemeBox: system colour, seeds, selected" }
        Flow {
            Layout.fillWidth: true
            spacing: 12
            ColorSchemeBox { isSelected: true }
            ColorSchemeBox { hasPrimaryColor: true; primaryColor: "#1565C0" }
            ColorSchemeBox { hasPrimaryColor: true; primaryColor: "#2E7D32"; isSelected: true }
            ColorSchemeBox { hasPrimaryColor: true; primaryColor: "#C62828" }
        }

        Caption { text: "EmojiText and SubscriptionInfoView" }
        EmojiText {
            plainText: "🇯🇵 Tokyo 01 | IPLC 🚀 · 1️⃣ keycap · 👨‍👩‍👧 family"
            font: Typography.bodyLarge
            color: Theme.onSurface
        }
        SubscriptionInfoView {
            Layout.preferredWidth: Math.min(360, column.width)
            upload: 3.2 * 1024 * 1024 * 1024
            download: 12.5 * 1024 * 1024 * 1024
            total: 100 * 1024 * 1024 * 1024
            expire: 1798761600
        }

        Caption { text: "NullStatus with each illustration" }
        Flow {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: [proxyPicture, dataPicture, scriptPicture, rulePicture]
                delegate: NullStatus {
                    required property Component modelData
                    width: 220
                    height: 280
                    label: Tr.t("noData")
                    illustration: modelData.createObject(null)
                }
            }
        }
    }

    Component { id: proxyPicture; ProxyEmptyIllustration {} }
    Component { id: dataPicture; DataEmptyIllustration {} }
    Component { id: scriptPicture; ScriptEmptyIllustration {} }
    Component { id: rulePicture; RuleEmptyIllustration {} }
}
