// One question of the FAQ: a tile that opens and closes its answer on a
// click, on its own.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    required property int index
    required property string question
    required property string answer
    property bool expanded: false

    objectName: "faqCard_" + root.index
    implicitHeight: column.implicitHeight
    radius: 12
    color: root.colors.surfaceContainerLow

    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: titleRow.implicitHeight + 28

            RowLayout {
                id: titleRow
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    objectName: "faqQuestion"
                    Layout.fillWidth: true
                    text: root.question
                    wrapMode: Text.Wrap
                    color: root.colors.onSurface
                    font.family: Typography.titleSmall.family
                    font.pointSize: Typography.titleSmall.pointSize
                    font.weight: Font.DemiBold
                }
                CommonExpandIcon {
                    expand: root.expanded
                }
            }
            MouseArea {
                objectName: "faqToggle"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.expanded = !root.expanded
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "faqAnswer"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 14
            visible: root.expanded
            text: root.answer
            wrapMode: Text.Wrap
            color: root.colors.onSurfaceVariant
            font: Typography.bodyMedium
        }
    }
}
