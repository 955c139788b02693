// The network detection card: the public address seen through the proxy
// with its country's flag in a header of its own, a spinner while a check
// runs, else that the check timed out. The information button explains the figure.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    NetworkDetectionModel {
        id: detection
    }

    RowLayout {
        id: header
        x: 16 * Typography.apFactor
        y: 0
        width: root.width - 2 * x
        height: Typography.titleMediumHeight + 16
        spacing: 0

        Text {
            textFormat: Text.PlainText
            objectName: "flag"
            visible: detection.hasInfo
            text: detection.flag
            font.family: Typography.emojiFamily
            font.pointSize: Typography.titleMedium.pointSize
        }
        KitIcon {
            visible: !detection.hasInfo
            name: "network_check"
            color: Theme.onSurfaceVariant
        }
        Item {
            Layout.preferredWidth: 8
        }
        TooltipText {
            objectName: "headerLabel"
            Layout.fillWidth: true
            text: Tr.t("networkDetection")
            Layout.fillHeight: true
            font: Typography.titleSmall
            // Two lines fit in the header's height: a long title wraps
            // before it shrinks.
            fontSizeMode: Text.Fit
            minimumPointSize: Typography.labelSmall.pointSize
            wrapMode: Text.WordWrap
            maximumLineCount: 1000
            verticalAlignment: Text.AlignVCenter
            color: Theme.onSurfaceVariant
        }
        Item {
            Layout.preferredWidth: 2
        }
        ToolButton {
            objectName: "detectionInfo"
            Layout.preferredWidth: 16 * Typography.apFactor + 16
            Layout.preferredHeight: 16 * Typography.apFactor + 16
            padding: 0
            contentItem: KitIcon {
                name: "info_outline"
                size: 16 * Typography.apFactor
                color: Theme.onSurfaceVariant
            }
            onClicked: Dialogs.showMessage(root, Tr.t("tip"), Tr.t("detectionTip"))
        }
    }
    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16 * Typography.apFactor
        anchors.rightMargin: 16 * Typography.apFactor
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 * Typography.apFactor
        height: Typography.bodyMediumHeight + 2

        TooltipText {
            objectName: "publicIp"
            visible: detection.hasInfo
            width: parent.width
            text: detection.ip
            font.family: Typography.bodyMedium.family
            font.pointSize: Typography.bodyMedium.pointSize + 0.75
            color: Qt.alpha(Theme.onSurface, 0.8)
        }
        CommonCircleLoading {
            visible: !detection.hasInfo && detection.isLoading
            width: parent.height - 4
            height: parent.height - 4
            y: 2
        }
        Text {
            textFormat: Text.PlainText
            objectName: "timeout"
            visible: !detection.hasInfo && !detection.isLoading
            text: Tr.t("detectionTimeout")
            font.family: Typography.bodyMedium.family
            font.pointSize: Typography.bodyMedium.pointSize + 0.75
            color: "#FFF44336"
        }
    }
}
