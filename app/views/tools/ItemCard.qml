// A titled block of the theme page: a header (glyph, text and actions)
// above its content, 16 apart.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Column {
    id: root

    property string label: ""
    property string icon: ""
    property list<Item> headerActions
    default property alias content: holder.data

    spacing: 16

    InfoHeader {
        width: root.width
        label: root.label
        icon: root.icon
        // The same list type; qmllint 6.4 reads the two sides differently.
        actions: root.headerActions // qmllint disable type
    }
    Item {
        id: holder
        width: root.width
        implicitHeight: childrenRect.height
        height: implicitHeight
    }
}
