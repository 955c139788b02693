// A switch row that works only once the first connection is ready: before
// that a change shows the hint instead and nothing is written, and hovering
// the row shows the hint as a tooltip until the row is clicked (the click's
// own message says it then). The hint names the change the switch would
// make: turning it on, or off.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

ListItem {
    id: root

    required property bool value
    required property bool isReady
    // For turning the switch on, and off.
    required property string hint
    required property string offHint
    // The row was clicked while the pointer stays on it.
    property bool _answered: false

    signal changed(bool value)

    onHoveredChanged: {
        if (!root.hovered) {
            root._answered = false;
        }
    }

    delegate: SwitchDelegate {
        value: root.value
        onSwitched: value => {
            root._answered = true;
            root.changed(value);
        }
    }

    ToolTip.visible: !root.isReady && root.hovered && !root._answered
    ToolTip.text: root.isReady ? "" : (root.value ? root.offHint : root.hint)
}
