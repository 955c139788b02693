// The empty state of a list or page: an illustration above a bold label,
// centred a quarter of the way up from the middle. The illustration is an
// item the caller declares in place (`illustration: DataEmptyIllustration {}`).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property string label: ""
    property Item illustration: null

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (root.height - height) / 2 * 0.75)
        spacing: 16

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: root.illustration ? root.illustration.implicitWidth : 0
            implicitHeight: root.illustration ? root.illustration.implicitHeight : 0
            data: root.illustration ? [root.illustration] : []
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            font.family: Typography.titleMedium.family
            font.pointSize: Typography.titleMedium.pointSize
            font.weight: Font.Bold
            color: Qt.alpha(root.colors.onSurface, 0.8)
        }
    }
}
