// Shrinks its content to 0.95 while a long press lasts (200 ms ease-out each
// way) and reports the long press; taps pass on.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    default property alias content: holder.data
    property bool _held: false

    signal longPressed()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: root._held ? 0.95 : 1
        Behavior on scale {
            NumberAnimation {
                duration: 200 * KitRules.motion
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        onLongPressed: {
            root._held = true;
            root.longPressed();
        }
        onPressedChanged: {
            if (!pressed) {
                root._held = false;
            }
        }
    }
}
