// A settings row with a leading glyph named by its icon name.
import QtQuick
import Qel.Widgets

ListItem {
    id: root

    property string icon: ""

    leading: root.icon.length > 0 ? glyph : null

    Component {
        id: glyph
        KitIcon {
            name: root.icon
            size: 22
            color: Theme.onSurfaceVariant
        }
    }
}
