// The loading mark: a filled star in the primary colour that turns once
// every 3 s while its point count breathes from 3 to 9 and back (1 s each
// way, ease-in-out). It moves only while it is shown: a hidden mark that
// kept turning would redraw the window on every frame.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

StarShape {
    id: root

    property var colors: Theme

    kind: StarShape.Loading
    color: root.colors.primary
    implicitWidth: 48
    implicitHeight: 48
    layer.enabled: true

    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: 3000
        loops: Animation.Infinite
        running: root.visible
    }
    SequentialAnimation on points {
        loops: Animation.Infinite
        running: root.visible
        NumberAnimation {
            from: 3
            to: 9
            duration: 1000
            easing.type: Easing.InOutCubic
        }
        NumberAnimation {
            from: 9
            to: 3
            duration: 1000
            easing.type: Easing.InOutCubic
        }
    }
}
