// A card of the recharge card page: an optional title over its content,
// laid out in a column.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    property string title
    default property alias content: body.data

    implicitHeight: body.implicitHeight + 32
    radius: 14
    color: root.colors.surfaceContainerLow

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: root.title !== ""
            text: root.title
            color: root.colors.onSurface
            font: Typography.titleMedium
        }
    }
}
