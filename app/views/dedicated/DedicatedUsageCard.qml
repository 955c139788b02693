// The machine's traffic this month (used, of the quota, and when it
// resets) with its bar, then the service period and the auto-renewal
// switch.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

DedicatedSection {
    id: root

    required property DedicatedMachinePageModel model

    RowLayout {
        width: parent.width
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Tr.t("dedicatedTrafficThisMonth")
            font: Typography.titleSmall
            color: Theme.onSurface
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-resets"
            visible: text.length > 0
            text: root.model.resetText
            font: Typography.bodySmall
            color: Theme.onSurfaceVariant
        }
    }
    Row {
        spacing: 6
        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-used"
            anchors.baseline: quota.baseline
            text: root.model.usedText
            font.family: Typography.headlineSmall.family
            font.pixelSize: Typography.headlineSmall.pixelSize
            font.weight: Font.Bold
            color: root.model.usageTone === DedicatedTone.Danger ? Theme.error
                   : root.model.usageTone === DedicatedTone.Warning ? Theme.tertiary : Theme.onSurface
        }
        Text {
            id: quota
            textFormat: Text.PlainText
            objectName: "dedicated-quota"
            visible: text.length > 0
            text: root.model.quotaText
            font: Typography.bodyMedium
            color: Theme.onSurfaceVariant
        }
    }
    DedicatedUsageBar {
        width: parent.width
        ratio: root.model.usageRatio
        tone: root.model.usageTone
        label: root.model.usedText
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.outlineVariant
    }
    Text {
        textFormat: Text.PlainText
        objectName: "dedicated-period"
        width: parent.width
        text: root.model.periodLine
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.model.expired ? Theme.tertiary : Theme.onSurface
    }
    RowLayout {
        objectName: "dedicated-auto-renew"
        width: parent.width
        visible: root.model.autoRenewVisible
        spacing: 8
        Accessible.role: Accessible.CheckBox
        Accessible.name: Tr.t("dedicatedAutoRenew")
        Accessible.checked: root.model.autoRenew

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Tr.t("dedicatedAutoRenew")
                font: Typography.titleSmall
                color: Theme.onSurface
            }
            Text {
                textFormat: Text.PlainText
                objectName: "dedicated-auto-renew-hint"
                Layout.fillWidth: true
                text: root.model.autoRenewHint
                wrapMode: Text.Wrap
                font: Typography.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        BusyIndicator {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            visible: root.model.autoRenewBusy
            running: visible
        }
        Switch {
            objectName: "dedicated-auto-renew-switch"
            enabled: !root.model.autoRenewBusy
            checked: root.model.autoRenew
            // The switch shows what the service answered: the model's value
            // comes back over the click's own change.
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => root.model.autoRenew);
                root.model.setAutoRenewal(wanted);
            }
        }
    }
}
