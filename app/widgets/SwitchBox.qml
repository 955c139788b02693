// The frame of the switch boxes: shows its current `child`; when given
// another one, the old child animates out while the new one animates in
// (300 ms). A switch that comes while one runs turns the entering child
// round from where it is. Both stand at `alignment`; the box takes the size
// of the larger. Each box says through face(t, entering) how a child looks
// at progress t (0 hidden, 1 shown; falling while it leaves).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property Item child: null
    property int alignment: Qt.AlignCenter
    property int duration: 300

    // How a child looks: { opacity, scale, rotation (degrees) }.
    function face(t: real, entering: bool): var {
        return { opacity: t, scale: 1, rotation: 0 };
    }

    property int _entering: 0
    property bool _ready: false
    readonly property list<Item> _slots: [first, second]

    function _switchTo(item) {
        const inSlot = root._slots[root._entering];
        if (item === inSlot.held) {
            return;
        }
        if (!root._ready) {
            inSlot.hold(item, 1);
            return;
        }
        root._entering = 1 - root._entering;
        inSlot.leave();
        const next = root._slots[root._entering];
        // Switching back to the child still leaving turns it round.
        if (next.held !== item) {
            next.hold(item, 0);
        }
        next.enter();
    }

    onChildChanged: root._switchTo(root.child)
    Component.onCompleted: {
        root._switchTo(root.child);
        root._ready = true;
    }

    implicitWidth: Math.max(first.visible ? first.width : 0, second.visible ? second.width : 0)
    implicitHeight: Math.max(first.visible ? first.height : 0, second.visible ? second.height : 0)

    component Slot: Item {
        id: slot

        property Item held: null
        property real t: 0
        property bool entering: true
        readonly property var look: root.face(slot.t, slot.entering)

        function hold(item, start: real) {
            if (slot.held !== null && slot.held !== item && slot.held.parent === slot) {
                slot.held.parent = null;
            }
            slot.held = item;
            slot.t = start;
            if (item !== null) {
                item.parent = slot;
                item.x = 0;
                item.y = 0;
            }
        }
        function enter() {
            slot.entering = true;
            run.stop();
            run.to = 1;
            run.duration = root.duration * KitRules.motion * (1 - slot.t);
            run.start();
        }
        function leave() {
            slot.entering = false;
            run.stop();
            run.to = 0;
            run.duration = root.duration * KitRules.motion * slot.t;
            run.start();
        }

        width: slot.held ? slot.held.width : 0
        height: slot.held ? slot.held.height : 0
        x: (root.alignment & Qt.AlignRight) ? root.width - slot.width
           : (root.alignment & Qt.AlignLeft) ? 0 : (root.width - slot.width) / 2
        y: (root.alignment & Qt.AlignBottom) ? root.height - slot.height
           : (root.alignment & Qt.AlignTop) ? 0 : (root.height - slot.height) / 2
        visible: slot.held !== null && (slot.t > 0 || slot.entering)
        opacity: Math.max(0, Math.min(1, slot.look.opacity))
        scale: slot.look.scale
        rotation: slot.look.rotation
        // Only the shown child takes input.
        enabled: slot.entering

        NumberAnimation {
            id: run
            target: slot
            property: "t"
        }
    }

    Slot {
        id: first
    }
    Slot {
        id: second
    }
}
