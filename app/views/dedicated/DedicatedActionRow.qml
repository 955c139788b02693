// One row of the machine page's actions: a 40 px icon tile, the title over
// the subtitle, and a spinner while busy, else a chevron while enabled.
// Taps count only while enabled; a danger row takes the error colours.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    required property string actionId
    required property string icon
    required property string title
    required property string subtitle
    property bool danger: false
    property bool busy: false

    signal tapped

    objectName: "dedicated-action-" + root.actionId
    implicitHeight: Math.max(64, row.implicitHeight + 20)
    color: area.containsMouse && root.enabled ? Qt.alpha(Theme.onSurface, 0.05) : "transparent"
    radius: 12

    Accessible.role: Accessible.Button
    Accessible.name: root.title

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 12
            color: root.danger ? Theme.errorContainer : Theme.secondaryContainer
            KitIcon {
                anchors.centerIn: parent
                opacity: root.enabled || root.busy ? 1 : 0.6
                name: root.icon
                color: root.danger ? Theme.onErrorContainer : Theme.onSecondaryContainer
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                font.family: Typography.titleSmall.family
                font.pixelSize: Typography.titleSmall.pixelSize
                font.weight: Font.Bold
                color: root.danger ? Theme.error
                                   : (root.enabled || root.busy ? Theme.onSurface : Theme.onSurfaceVariant)
            }
            Text {
                objectName: "subtitle"
                Layout.fillWidth: true
                text: root.subtitle
                wrapMode: Text.Wrap
                font.family: Typography.bodySmall.family
                font.pixelSize: Typography.bodySmall.pixelSize
                font.features: { "tnum": 1 }
                color: Theme.onSurfaceVariant
            }
        }
        BusyIndicator {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            visible: root.busy
            running: visible
        }
        KitIcon {
            visible: !root.busy && root.enabled
            name: "chevron_right"
            color: Theme.onSurfaceVariant
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled && !root.busy
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
