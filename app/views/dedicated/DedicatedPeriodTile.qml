// One billing period of the picker: its label, its price and, for periods
// of three months or more, the price per month; tinted and edged in the
// primary colour when selected. Announced as a button with its state.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    required property string periodKey
    required property string label
    required property string priceText
    required property string monthlyText
    required property bool selected

    signal chosen(string periodKey)

    objectName: "dedicated-period-" + root.periodKey
    implicitHeight: Math.max(72, column.implicitHeight + 24)
    radius: 12
    color: root.selected ? Qt.alpha(Theme.primary, 0.1) : Theme.surfaceContainerLow
    border.width: root.selected ? 2 : 1
    border.color: root.selected ? Theme.primary : Theme.outlineVariant
    Accessible.role: Accessible.Button
    Accessible.name: root.label + " " + root.priceText
    Accessible.checkable: true
    Accessible.checked: root.selected

    Behavior on color {
        ColorAnimation { duration: 200 * KitRules.motion }
    }
    Behavior on border.color {
        ColorAnimation { duration: 200 * KitRules.motion }
    }

    TapHandler {
        onTapped: root.chosen(root.periodKey)
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        spacing: 2

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Typography.labelLarge.family
            font.pointSize: Typography.labelLarge.pointSize
            font.weight: Font.DemiBold
            color: root.selected ? Theme.primary : Theme.onSurface
        }
        Text {
            textFormat: Text.PlainText
            objectName: "tilePrice"
            Layout.fillWidth: true
            text: root.priceText
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 8
            font.family: Typography.titleLarge.family
            font.pointSize: Typography.titleLarge.pointSize
            font.weight: Font.Bold
            color: root.selected ? Theme.primary : Theme.onSurface
        }
        Text {
            textFormat: Text.PlainText
            objectName: "tileMonthly"
            Layout.fillWidth: true
            visible: root.monthlyText.length > 0
            text: root.monthlyText
            elide: Text.ElideRight
            font: Typography.labelSmall
            color: Theme.onSurfaceVariant
        }
    }
}
