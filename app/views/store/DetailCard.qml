// A card of the store pages: a title (tappable) over its content.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    property string title: ""
    default property alias content: column.data

    signal titleTapped

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: root.colors.surfaceContainer

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.title
            font: Typography.titleMedium
            color: root.colors.onSurface
            wrapMode: Text.Wrap
            TapHandler {
                onTapped: root.titleTapped()
            }
        }
    }
}
