// One step of the setup list: a 24-wide column with the line above the
// marker, the marker (a filled check when done, a ring with a dot when
// current, in the warning colour when slow, a plain ring to do) and the
// line below it; then the title (bold when current, muted to do) and its
// hint.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

RowLayout {
    id: root

    required property string title
    property string hint: ""
    // A DedicatedStepState value.
    required property int stepState
    property bool firstRow: false
    property bool lastRow: false
    property bool reached: false
    property bool passed: false
    property bool slow: false
    readonly property color markerColor: root.stepState === DedicatedStepState.Current && root.slow ? Theme.tertiary
                                                                                               : Theme.primary

    spacing: 12

    Item {
        Layout.preferredWidth: 24
        Layout.fillHeight: true
        Layout.minimumHeight: 48

        Rectangle {
            objectName: "lineAbove"
            visible: !root.firstRow
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: marker.top
            width: 2
            color: root.reached ? Theme.primary : Theme.outline
        }
        Rectangle {
            id: marker
            objectName: "marker"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 20
            height: 20
            radius: 10
            color: root.stepState === DedicatedStepState.Done ? Theme.primary : "transparent"
            border.width: root.stepState === DedicatedStepState.Done ? 0 : 2
            border.color: root.stepState === DedicatedStepState.Todo ? Theme.outline : root.markerColor

            KitIcon {
                objectName: "checkMark"
                anchors.centerIn: parent
                visible: root.stepState === DedicatedStepState.Done
                name: "check"
                size: 14
                color: Theme.onPrimary
            }
            Rectangle {
                objectName: "currentDot"
                anchors.centerIn: parent
                visible: root.stepState === DedicatedStepState.Current
                width: 8
                height: 8
                radius: 4
                color: root.markerColor
            }
        }
        Rectangle {
            objectName: "lineBelow"
            visible: !root.lastRow
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: marker.bottom
            anchors.bottom: parent.bottom
            width: 2
            color: root.passed ? Theme.primary : Theme.outline
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 12
        Layout.bottomMargin: 8
        spacing: 2

        Text {
            textFormat: Text.PlainText
            objectName: "stepTitle"
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.Wrap
            font.family: Typography.bodyMedium.family
            font.pointSize: Typography.bodyMedium.pointSize
            font.weight: root.stepState === DedicatedStepState.Current ? Font.Bold : Font.Normal
            color: root.stepState === DedicatedStepState.Todo ? Theme.onSurfaceVariant : Theme.onSurface
        }
        Text {
            textFormat: Text.PlainText
            objectName: "stepHint"
            Layout.fillWidth: true
            visible: root.hint.length > 0
            text: root.hint
            wrapMode: Text.Wrap
            font: Typography.bodySmall
            color: Theme.onSurfaceVariant
        }
    }
}
