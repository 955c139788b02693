// The setup of a machine: the hint (or the "taking longer" warning), the
// live elapsed clock when the setup's start is known, and the steps.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

DedicatedSection {
    id: root

    required property DedicatedMachinePageModel model

    RowLayout {
        width: parent.width
        spacing: 16

        ColumnLayout {
            visible: root.model.hasProgress
            spacing: 0
            Text {
                textFormat: Text.PlainText
                text: Tr.t("dedicatedElapsedLabel")
                font: Typography.labelMedium
                color: Theme.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                objectName: "dedicated-elapsed"
                text: root.model.elapsedText
                font.family: Typography.headlineSmall.family
                font.pixelSize: Typography.headlineSmall.pixelSize
                font.weight: Font.Bold
                color: root.model.overBudget ? Theme.tertiary : Theme.onSurface
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-progress-hint"
            Layout.fillWidth: true
            horizontalAlignment: root.model.hasProgress ? Text.AlignRight : Text.AlignLeft
            text: root.model.progressHint
            wrapMode: Text.Wrap
            font: Typography.bodySmall
            color: root.model.overBudget ? Theme.tertiary : Theme.onSurfaceVariant
        }
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.outlineVariant
    }
    DedicatedProvisionSteps {
        width: parent.width
        stage: root.model.stage
        slow: root.model.overBudget
    }
}
