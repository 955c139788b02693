// The network speed card: the recent per-second speed as a curve below the
// header, and the newest sample's upload and download speed in the header
// line.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    label: Tr.t("networkSpeed")
    icon: "av_timer"

    NetworkSpeedModel {
        id: speed
    }

    LineChart {
        anchors.fill: parent
        anchors.topMargin: 16
        points: speed.points
        color: Theme.primary
        duration: 0
    }
    Text {
        textFormat: Text.PlainText
        objectName: "speedText"
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: -20
        text: speed.speedText
        font: Typography.bodySmall
        color: Qt.alpha(Theme.onSurfaceVariant, 0.8)
    }
}
