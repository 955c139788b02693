// The traffic usage card: upload and download since the start as a donut
// with its legend (left out when it does not fit), above one row each.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    readonly property color uploadColor: CardColors.darken3PrimaryContainer
    readonly property color downloadColor: CardColors.darken2SecondaryContainer

    label: Tr.t("trafficUsage")
    icon: "data_usage"

    TrafficUsageModel {
        id: usage
        legendSpace: chartRow.width - chart.width - 8
        legendTextWidth: Math.max(uploadMetrics.advanceWidth, downloadMetrics.advanceWidth)
    }
    TextMetrics {
        id: uploadMetrics
        font: Typography.bodySmall
        text: Tr.t("upload")
    }
    TextMetrics {
        id: downloadMetrics
        font: Typography.bodySmall
        text: Tr.t("download")
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16 * Typography.apFactor
        anchors.rightMargin: 16 * Typography.apFactor
        anchors.bottomMargin: 16 * Typography.apFactor
        spacing: 0

        // The chart and its legend in a plain item: a row layout here would
        // size the square chart from its own height, and a layout whose
        // children are all empty is left out, so it would never get one.
        Item {
            id: chartRow
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12

            DonutChart {
                id: chart
                objectName: "chart"
                width: chartRow.height
                height: chartRow.height
                strokeWidth: 10 * Typography.apFactor
                values: usage.chartValues
                colors: [root.uploadColor, root.downloadColor]
                duration: 300 * KitRules.motion
            }
            Column {
                objectName: "legend"
                x: chart.width + 8
                anchors.verticalCenter: parent.verticalCenter
                visible: usage.showLegend
                spacing: 4

                Repeater {
                    model: [{ color: root.uploadColor, key: "upload" }, { color: root.downloadColor, key: "download" }]
                    delegate: Row {
                        required property var modelData
                        spacing: 4
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 8
                            radius: 3
                            color: parent.modelData.color
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: Tr.t(parent.modelData.key)
                            font: Typography.bodySmall
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }
        TrafficRow {
            Layout.fillWidth: true
            arrow: "arrow_upward"
            arrowColor: root.uploadColor
            amount: usage.upValue
            unit: usage.upUnit
        }
        Item {
            Layout.preferredHeight: 8
        }
        TrafficRow {
            Layout.fillWidth: true
            arrow: "arrow_downward"
            arrowColor: root.downloadColor
            amount: usage.downValue
            unit: usage.downUnit
        }
    }
}
