// A switch row that works only once the first connection is ready: before
// that a change shows the hint instead and nothing is written, and hovering
// the row shows the hint as a tooltip.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

ListItem {
    id: root

    required property bool value
    required property bool isReady
    required property string hint

    signal changed(bool value)

    delegate: SwitchDelegate {
        value: root.value
        onSwitched: value => root.changed(value)
    }

    ToolTip.visible: !root.isReady && root.hovered
    ToolTip.text: root.isReady ? "" : root.hint
}
