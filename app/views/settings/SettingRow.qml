// A settings row with a leading glyph named by its icon name.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

ListItem {
    id: root

    property string glyph: ""

    leading: root.glyph.length > 0 ? root.glyphIcon : null

    // Held, not shown, until the row takes it as its leading view.
    readonly property KitIcon glyphIcon: KitIcon {
        name: root.glyph
        size: 22
        color: Theme.onSurfaceVariant
    }
}
