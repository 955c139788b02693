// One card the user created: the face value, its status chip and the code;
// an unused card adds its validity and the copy actions for its code and
// its share link.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    required property RechargeCardPageModel page
    required property int index
    required property string code
    required property string amount
    required property string statusLabel
    required property int tone
    required property bool isUnused
    required property string validUntil

    readonly property color chipColor: root.tone === RechargeCardPageModel.Primary ? root.colors.primaryContainer
                                     : root.tone === RechargeCardPageModel.Secondary ? root.colors.secondaryContainer
                                     : root.tone === RechargeCardPageModel.Error ? root.colors.errorContainer
                                     : root.colors.surfaceContainerHighest
    readonly property color chipTextColor: root.tone === RechargeCardPageModel.Primary ? root.colors.onPrimaryContainer
                                         : root.tone === RechargeCardPageModel.Secondary ? root.colors.onSecondaryContainer
                                         : root.tone === RechargeCardPageModel.Error ? root.colors.onErrorContainer
                                         : root.colors.onSurfaceVariant

    objectName: "card_" + root.index
    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: root.colors.surfaceContainer

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        anchors.leftMargin: 14
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: root.amount
                    color: root.colors.onSurface
                    font.family: Typography.titleMedium.family
                    font.pointSize: Typography.titleMedium.pointSize
                    font.weight: Font.Bold
                }
                Rectangle {
                    implicitWidth: chip.implicitWidth + 14
                    implicitHeight: chip.implicitHeight + 4
                    radius: height / 2
                    color: root.chipColor
                    Text {
                        id: chip
                        textFormat: Text.PlainText
                        objectName: "cardStatus"
                        anchors.centerIn: parent
                        text: root.statusLabel
                        color: root.chipTextColor
                        font: Typography.labelSmall
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "cardCode"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: root.code
                color: root.colors.onSurfaceVariant
                font: Typography.bodyMedium
            }
            Text {
                textFormat: Text.PlainText
                objectName: "cardValidUntil"
                Layout.fillWidth: true
                visible: root.isUnused
                elide: Text.ElideRight
                text: root.validUntil
                color: root.colors.onSurfaceVariant
                font: Typography.bodySmall
            }
        }
        ToolButton {
            objectName: "cardCopyCode"
            visible: root.isUnused
            contentItem: KitIcon {
                name: "content_copy"
                color: root.colors.onSurfaceVariant
            }
            ToolTip.visible: hovered
            ToolTip.text: Tr.t("rechargeCardCopyCode")
            onClicked: root.page.copyCode(root.code)
        }
        ToolButton {
            objectName: "cardCopyLink"
            visible: root.isUnused
            contentItem: KitIcon {
                name: "share"
                color: root.colors.onSurfaceVariant
            }
            ToolTip.visible: hovered
            ToolTip.text: Tr.t("rechargeCardCopyLink")
            onClicked: root.page.copyLink(root.code)
        }
    }
}
