// The line chart, the donut chart, the colour palette and the masonry grid.

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Flickable {
    id: root

    contentHeight: column.implicitHeight + 32
    clip: true

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        RowLayout {
            spacing: 16
            Rectangle {
                Layout.preferredWidth: 260
                Layout.preferredHeight: 120
                radius: 14
                color: Theme.surfaceContainerLow
                LineChart {
                    anchors.fill: parent
                    anchors.topMargin: 16
                    color: Theme.primary
                    points: [Qt.point(0, 2), Qt.point(1, 8), Qt.point(2, 5), Qt.point(3, 12), Qt.point(4, 7),
                             Qt.point(5, 3), Qt.point(6, 9), Qt.point(7, 14), Qt.point(8, 6), Qt.point(9, 10)]
                }
            }
            DonutChart {
                Layout.preferredWidth: 120
                Layout.preferredHeight: 120
                strokeWidth: 10 * Typography.apFactor
                values: [3.2e9, 12.5e9]
                colors: [Theme.primary, Theme.tertiary]
            }
            ColorPalette {
                Layout.preferredWidth: 200
                Layout.preferredHeight: 200
                color: "#FF6750A4"
            }
        }

        Text {
            text: "MasonryGrid: 4 columns, spacing 12"
            font: Typography.labelLarge
            color: Theme.onSurfaceVariant
        }
        MasonryGrid {
            Layout.fillWidth: true
            crossAxisCount: root.width > 600 ? 4 : 2
            mainAxisSpacing: 12
            crossAxisSpacing: 12
            Repeater {
                model: [[2, 1], [1, 2], [1, 1], [2, 1], [1, 1], [1, 0]]
                delegate: CommonCard {
                    required property var modelData
                    required property int index
                    MasonryGrid.crossAxisCellCount: modelData[0]
                    MasonryGrid.mainAxisCellCount: modelData[1]
                    infoLabel: "Card " + (index + 1)
                    infoIcon: "dashboard"
                    Item { implicitHeight: 40 }
                }
            }
        }
    }
}
