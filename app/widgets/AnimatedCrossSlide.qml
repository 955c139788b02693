// Two children, one shown: switching to the second slides the first out to
// the left (linear fade) while the second comes in from the right
// (ease-out); switching back reverses from where it is. The box's height
// follows the shown child over the same time.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property Item firstChild: null
    property Item secondChild: null
    property bool showSecond: false
    property int duration: 250
    property real progress: root.showSecond ? 1 : 0

    readonly property real _eased: root.progress === 0 ? 0 : 1 - Math.pow(1 - root.progress, 2)
    readonly property Item _upper: root.showSecond ? root.secondChild : root.firstChild

    implicitWidth: root._upper ? root._upper.implicitWidth : 0
    implicitHeight: root._upper ? root._upper.implicitHeight : 0
    clip: true

    Behavior on progress {
        NumberAnimation {
            duration: root.duration * KitRules.motion
        }
    }
    Behavior on implicitHeight {
        NumberAnimation {
            duration: root.duration * KitRules.motion
        }
    }

    // An array of items is a list of them; qmllint 6.4 takes it for another type.
    data: [root.firstChild, root.secondChild].filter(child => child !== null) // qmllint disable type

    Binding {
        target: root.firstChild
        property: "x"
        value: -root.progress * root.width
        when: root.firstChild !== null
    }
    Binding {
        target: root.firstChild
        property: "opacity"
        value: 1 - root.progress
        when: root.firstChild !== null
    }
    Binding {
        target: root.firstChild
        property: "enabled"
        value: !root.showSecond
        when: root.firstChild !== null
    }
    Binding {
        target: root.secondChild
        property: "x"
        value: (1 - root._eased) * root.width
        when: root.secondChild !== null
    }
    Binding {
        target: root.secondChild
        property: "opacity"
        value: root._eased
        when: root.secondChild !== null
    }
    Binding {
        target: root.secondChild
        property: "enabled"
        value: root.showSecond
        when: root.secondChild !== null
    }
}
