// A switch row of the engine patch with a leading glyph, at the list's width.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

PatchSwitchItem {
    id: root

    property string glyph: ""

    width: parent ? parent.width : 0
    leading: root.glyph.length > 0 ? root.glyphIcon : null

    // Held, not shown, until the row takes it as its leading view.
    readonly property KitIcon glyphIcon: KitIcon {
        name: root.glyph
        size: 22
        color: Theme.onSurfaceVariant
    }
}
