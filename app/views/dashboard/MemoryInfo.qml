// The memory card: what the application and the core take, polled every
// 2 s while the card exists; a tap asks the core to collect its garbage.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    label: Tr.t("memoryInfo")
    icon: "memory"
    tappable: true
    onTapped: memory.requestGc()

    MemoryInfoModel {
        id: memory
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16 * Typography.apFactor
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 * Typography.apFactor
        height: Typography.bodyMediumHeight + 2
        spacing: 8

        Text {
            textFormat: Text.PlainText
            objectName: "memoryAmount"
            text: memory.amount
            font.family: Typography.bodyMedium.family
            font.pointSize: Typography.bodyMedium.pointSize + 0.75
            color: Qt.alpha(Theme.onSurface, 0.8)
        }
        Text {
            textFormat: Text.PlainText
            text: memory.unit
            font.family: Typography.bodyMedium.family
            font.pointSize: Typography.bodyMedium.pointSize + 0.75
            color: Qt.alpha(Theme.onSurface, 0.8)
        }
    }
}
