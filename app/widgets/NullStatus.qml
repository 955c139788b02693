// The empty state of a list or page: an illustration above a bold label,
// centred a quarter of the way up from the middle.

import QtQuick
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property string label: ""
    property Component illustration: null

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (root.height - height) / 2 * 0.75)
        spacing: 16

        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: root.illustration
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            font.family: Typography.titleMedium.family
            font.pointSize: Typography.titleMedium.pointSize
            font.weight: Font.Bold
            color: Qt.alpha(root.colors.onSurface, 0.8)
        }
    }
}
