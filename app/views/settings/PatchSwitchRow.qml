// A switch row of the engine patch with a leading glyph, at the list's width.
import QtQuick
import Qel
import Qel.Widgets

PatchSwitchItem {
    id: root

    property string icon: ""

    width: parent ? parent.width : 0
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
