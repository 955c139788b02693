// A card's header: an icon and a one-line label (a cut label shows its full
// text on a long press), with actions at the right end. With `fitsLabel` a
// long label first shrinks, down to the kit's smallest label size, and only
// then is cut; with `labelLines` 2 it may also wrap, at word boundaries,
// onto a second line.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property string label: ""
    property string icon: ""
    property bool fitsLabel: false
    property int labelLines: 1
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
            objectName: "headerLabel"
            Layout.fillWidth: true
            text: root.label
            font: Typography.titleSmall
            Layout.maximumHeight: root.labelLines * Typography.titleSmallHeight
            fontSizeMode: !root.fitsLabel ? Text.FixedSize : root.labelLines > 1 ? Text.Fit : Text.HorizontalFit
            minimumPointSize: Typography.labelSmall.pointSize
            wrapMode: root.labelLines > 1 ? Text.WordWrap : Text.NoWrap
            // Wrapped, the height limits the lines: a label that needs more
            // shrinks rather than losing its end.
            maximumLineCount: root.labelLines > 1 ? 1000 : 1
            color: root.colors.onSurfaceVariant
        }
        Row {
            visible: root.actions.length > 0
            Layout.preferredHeight: Typography.titleSmallHeight + 16 * Typography.apFactor
            spacing: 4
            // The same list type; qmllint 6.4 reads the two sides differently.
            children: root.actions // qmllint disable type
        }
    }
}
