// What covers the chat page while files are dragged over it.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    color: Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g, Theme.primaryContainer.b, 200 / 255)

    Column {
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "download"
            size: 48
            color: Theme.onPrimaryContainer
        }
        Text {
            textFormat: Text.PlainText
            text: Tr.t("supportDropHint")
            font: Typography.bodyMedium
            color: Theme.onPrimaryContainer
        }
    }
}
