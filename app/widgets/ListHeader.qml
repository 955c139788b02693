// A section header of a settings list: the title in the label style at
// 80 % and weight 600, with actions at the right end.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property string title: ""
    // The first section of a page has 8 above it instead of 24.
    property bool isFirst: false
    default property alias actions: actionRow.data

    implicitHeight: row.implicitHeight + row.y + 8 * Typography.apFactor
    implicitWidth: row.implicitWidth + 24 * Typography.apFactor

    RowLayout {
        id: row
        x: 16 * Typography.apFactor
        y: (root.isFirst ? 8 : 24) * Typography.apFactor
        width: root.width - x - 8 * Typography.apFactor

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.title
            font.family: Typography.labelLarge.family
            font.pointSize: Typography.labelLarge.pointSize
            font.weight: 600
            color: Qt.alpha(root.colors.onSurfaceVariant, 0.8)
            elide: Text.ElideRight
        }
        ActionRow {
            id: actionRow
        }
    }
}
