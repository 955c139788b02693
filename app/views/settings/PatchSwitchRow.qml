// A switch row of the engine patch with a leading glyph, at the list's width.
// Components here are made by the kit's views (Qt 6.4's loaders refuse a
// bound one), so they stay unbound; the linter of 6.4 accepts outside ids
// only in bound components, hence the `qmllint disable unqualified` on the
// lines that read them.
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
            name: root.glyph // qmllint disable unqualified
            size: 22
            color: Theme.onSurfaceVariant
        }
    }
}
