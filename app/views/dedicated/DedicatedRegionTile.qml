// One region of the buy page: its flag, the country over the city, and a
// check mark when selected (tinted in the primary colour). An unavailable
// region is dimmed and cannot be tapped.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property string regionId
    required property string title
    required property string subtitle
    required property string countryCode
    required property bool available
    required property bool selected

    signal picked(string regionId)

    objectName: "dedicated-region-" + root.regionId
    implicitHeight: 60
    radius: 12
    color: root.selected ? Qt.alpha(Theme.primary, 0.1) : Theme.surfaceContainerHighest
    border.width: root.selected ? 2 : 1
    border.color: root.selected ? Theme.primary : Theme.outlineVariant
    opacity: root.available ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.checkable: true
    Accessible.checked: root.selected

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        DedicatedFlag {
            countryCode: root.countryCode
            flagWidth: 28
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                font: Typography.titleSmall
                color: Theme.onSurface
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                text: root.subtitle
                elide: Text.ElideRight
                font: Typography.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        KitIcon {
            visible: root.selected
            name: "check_circle"
            color: Theme.primary
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.available
        cursorShape: Qt.PointingHandCursor
        onClicked: root.picked(root.regionId)
    }
}
