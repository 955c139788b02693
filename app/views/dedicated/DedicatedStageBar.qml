// The setup progress of a machine card: four equal rounded segments, full
// before the current stage, half full at it and empty after it.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Row {
    id: root

    // A DedicatedStage value.
    required property int stage
    readonly property var _shortKeys: ["dedicatedStageShortPreparing", "dedicatedStageShortCreating",
        "dedicatedStageShortInstalling", "dedicatedStageShortVerifying"]

    objectName: "dedicated-stage-bar"
    spacing: 6
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Tr.t(root._shortKeys[Math.max(0, Math.min(3, root.stage))])
    Accessible.description: (root.stage + 1) + "/4"

    Repeater {
        model: 4

        Rectangle {
            id: segment
            required property int index
            readonly property real fill: segment.index < root.stage ? 1 : segment.index === root.stage ? 0.5 : 0

            objectName: "stageSegment" + segment.index
            width: (root.width - 3 * root.spacing) / 4
            height: 6
            radius: 3
            color: Theme.surfaceContainerHighest

            Rectangle {
                width: parent.width * segment.fill
                height: parent.height
                radius: 3
                color: Theme.primary
            }
        }
    }
}
