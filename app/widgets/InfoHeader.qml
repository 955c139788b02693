// A card's header: an icon and a one-line label (a cut label shows its full
// text on a long press), with actions at the right end.

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property string label: ""
    property string icon: ""
    // The actions, right-aligned; with any, the header is 8 less high above
    // and below.
    default property list<Item> actions
    property real leftPadding: 16 * Typography.apFactor
    property real rightPadding: 16 * Typography.apFactor
    property real topPadding: 16 * Typography.apFactor - (root.actions.length > 0 ? 8 * Typography.apFactor : 0)
    property real bottomPadding: 16 * Typography.apFactor - (root.actions.length > 0 ? 8 * Typography.apFactor : 0)

    implicitWidth: row.implicitWidth + root.leftPadding + root.rightPadding
    implicitHeight: row.implicitHeight + root.topPadding + root.bottomPadding

    RowLayout {
        id: row
        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        spacing: 8

        KitIcon {
            visible: root.icon.length > 0
            name: root.icon
            color: root.colors.onSurfaceVariant
        }
        TooltipText {
            Layout.fillWidth: true
            text: root.label
            font: Typography.titleSmall
            color: root.colors.onSurfaceVariant
        }
        Row {
            visible: root.actions.length > 0
            Layout.preferredHeight: Typography.titleSmallHeight + 16 * Typography.apFactor
            spacing: 4
            children: root.actions // qmllint disable type
        }
    }
}
