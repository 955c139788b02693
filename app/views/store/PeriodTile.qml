// One billing period of the plan detail page: label, badge and price; the
// chosen one is highlighted.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    required property string label
    required property string value
    required property string displayPrice
    required property bool recommended
    required property bool selected

    signal chosen(string key)

    objectName: "period_" + root.value
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: root.selected ? root.colors.primaryContainer : root.colors.surfaceContainerHigh
    border.width: root.selected ? 2 : 0
    border.color: root.colors.primary
    // Text on the chosen tile's container uses the container's own pair.
    readonly property color _strongText: root.selected ? root.colors.onPrimaryContainer : root.colors.onSurface
    readonly property color _weakText: root.selected ? root.colors.onPrimaryContainer : root.colors.onSurfaceVariant

    TapHandler {
        onTapped: root.chosen(root.value)
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 10
        spacing: 2
        Text {
            textFormat: Text.PlainText
            text: root.label
            font: Typography.labelLarge
            color: root._strongText
        }
        Text {
            textFormat: Text.PlainText
            visible: root.recommended
            text: Tr.t("planDetailRecommended")
            font: Typography.labelSmall
            color: root.selected ? root.colors.onPrimaryContainer : root.colors.primary
        }
        Text {
            textFormat: Text.PlainText
            text: root.displayPrice
            font: Typography.bodyMedium
            color: root._weakText
        }
    }
}
