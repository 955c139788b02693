// A switch row of the engine patch with a leading glyph, at the list's width.
import QtQuick
import Qel
import Qel.Widgets

PatchSwitchItem {
    id: root

    property string glyph: ""

    width: parent ? parent.width : 0
    leading: root.glyph.length > 0 ? glyphIcon : null

    Component {
        id: glyphIcon
        KitIcon {
            name: root.glyph
            size: 22
            color: Theme.onSurfaceVariant
        }
    }
}
