// Plays once when first shown: the content fades in over the first 30 % of
// a 300 ms ease-in-out run and grows from 0.7 on the decelerate curve.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    default property alias content: holder.data
    property real progress

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: Math.min(1, root.progress / 0.3)
        scale: 0.7 + 0.3 * KitRules.cubic(0, 0, 0.2, 1, root.progress)
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 300 * KitRules.motion
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }
}
