// The strip over the chat list while the desk cannot be reached.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    implicitHeight: 32
    color: Theme.errorContainer

    RowLayout {
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            name: "wifi_off"
            size: 16
            color: Theme.onErrorContainer
        }
        Text {
            textFormat: Text.PlainText
            text: Tr.t("supportOffline")
            font: Typography.bodySmall
            color: Theme.onErrorContainer
        }
    }
}
