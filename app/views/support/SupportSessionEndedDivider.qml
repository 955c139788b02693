// The line under an ended conversation, with the time it ended.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    required property string timeText

    objectName: "support-session-ended"
    implicitHeight: row.implicitHeight + 32

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
        }
        Text {
            textFormat: Text.PlainText
            text: Tr.t("supportSessionEnded", [root.timeText])
            font: Typography.bodySmall
            color: Theme.onSurfaceVariant
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
        }
    }
}
