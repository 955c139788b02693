// An expand-more chevron that turns half a turn (200 ms, fast-out-slow-in)
// when expanded; made expanded it starts turned.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

KitIcon {
    id: root

    property bool expand: false

    name: "expand_more"
    size: 24
    rotation: root.expand ? 180 : 0

    Behavior on rotation {
        enabled: root.completed
        NumberAnimation {
            duration: 200 * KitRules.motion
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
        }
    }

    property bool completed: false
    Component.onCompleted: root.completed = true
}
