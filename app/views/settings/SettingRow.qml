// A settings row with a leading glyph named by its icon name.
// Components here are made by the kit's views (Qt 6.4's loaders refuse a
// bound one), so they stay unbound; the linter of 6.4 accepts outside ids
// only in bound components, hence the `qmllint disable unqualified` on the
// lines that read them.
import QtQuick
import Qel.Widgets

ListItem {
    id: root

    property string glyph: ""

    leading: root.glyph.length > 0 ? glyphIcon : null

    Component {
        id: glyphIcon
        KitIcon {
            name: root.glyph // qmllint disable unqualified
            size: 22
            color: Theme.onSurfaceVariant
        }
    }
}
