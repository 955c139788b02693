// The traffic bar of a dedicated machine: filled to the used share, in the
// primary colour, the warning colour or the error colour by its tone; with
// `showLabel` the used amount stands after it, otherwise the amount is the
// bar's accessible name.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

RowLayout {
    id: root

    required property real ratio
    // A DedicatedTone value.
    required property int tone
    required property string label
    property bool compact: false
    property bool showLabel: false
    readonly property color toneColor: root.tone === DedicatedTone.Danger ? Theme.error
                                      : root.tone === DedicatedTone.Warning ? Theme.tertiary : Theme.primary

    objectName: "dedicated-usage-bar"
    spacing: 12

    Rectangle {
        id: track
        objectName: "usageTrack"
        Layout.fillWidth: true
        Layout.preferredHeight: root.compact ? 6 : 8
        radius: height / 2
        color: Theme.surfaceContainerHighest
        Accessible.role: Accessible.ProgressBar
        Accessible.name: root.showLabel ? "" : root.label

        Rectangle {
            objectName: "usageFill"
            width: track.width * Math.max(0, Math.min(1, root.ratio))
            height: parent.height
            radius: height / 2
            color: root.toneColor
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "usageLabel"
        visible: root.showLabel
        text: root.label
        font.family: Typography.labelMedium.family
        font.pointSize: Typography.labelMedium.pointSize
        font.weight: root.tone === DedicatedTone.Normal ? Font.Medium : Font.Bold
        color: root.tone === DedicatedTone.Normal ? Theme.onSurfaceVariant : root.toneColor
    }
}
