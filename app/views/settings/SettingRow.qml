// A settings row with a leading glyph named by its icon name.
import QtQuick
import Qel.Widgets

ListItem {
    id: root

    property string glyph: ""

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
