// The four setup steps of a machine in order, the current one marked (in
// the warning colour when the setup is slow); the installing step, while
// current, says it takes the longest. One accessible element: the current
// step and its position of four.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

ColumnLayout {
    id: root

    // A DedicatedStage value.
    required property int stage
    property bool slow: false
    readonly property var _titleKeys: ["dedicatedStagePreparing", "dedicatedStageCreating",
        "dedicatedStageInstalling", "dedicatedStageVerifying"]

    objectName: "dedicated-provision-steps"
    spacing: 0
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Tr.t(root._titleKeys[Math.max(0, Math.min(3, root.stage))])
    Accessible.description: (root.stage + 1) + "/4"

    Repeater {
        model: 4

        DedicatedStepRow {
            id: step
            required property int index

            objectName: "step" + step.index
            Layout.fillWidth: true
            Accessible.ignored: true
            title: Tr.t(root._titleKeys[step.index])
            hint: step.index === DedicatedStage.Installing && root.stage === DedicatedStage.Installing
                  ? Tr.t("dedicatedStageInstallingHint") : ""
            stepState: step.index < root.stage ? DedicatedStepState.Done
                    : step.index === root.stage ? DedicatedStepState.Current : DedicatedStepState.Todo
            firstRow: step.index === 0
            lastRow: step.index === 3
            reached: step.index <= root.stage
            passed: step.index < root.stage
            slow: root.slow
        }
    }
}
