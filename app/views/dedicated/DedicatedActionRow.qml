// One row of the machine page's actions: a 40 px icon tile, the title over
// the subtitle, and a spinner while busy, else a chevron while enabled.
// Taps count only while enabled; a danger row takes the error colours.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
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
    implicitHeight: Math.max(64, texts.implicitHeight + 20)
    color: area.containsMouse && root.enabled ? Qt.alpha(Theme.onSurface, 0.05) : "transparent"
    radius: 12

    Accessible.role: Accessible.Button
    Accessible.name: root.title

    // Laid out by hand: the wrapped subtitle gives the row its height.
    Rectangle {
        id: tile
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 12
        color: root.danger ? Theme.errorContainer : Theme.secondaryContainer
        KitIcon {
            anchors.centerIn: parent
            opacity: root.enabled || root.busy ? 1 : 0.6
            name: root.icon
            color: root.danger ? Theme.onErrorContainer : Theme.onSecondaryContainer
        }
    }
    Column {
        id: texts
        x: tile.x + tile.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - x - 12 - 32
        spacing: 2
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.title
            elide: Text.ElideRight
            font.family: Typography.titleSmall.family
            font.pixelSize: Typography.titleSmall.pixelSize
            font.weight: Font.Bold
            color: root.danger ? Theme.error
                               : (root.enabled || root.busy ? Theme.onSurface : Theme.onSurfaceVariant)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "subtitle"
            width: parent.width
            text: root.subtitle
            wrapMode: Text.Wrap
            font: Typography.bodySmall
            color: Theme.onSurfaceVariant
        }
    }
    BusyIndicator {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        visible: root.busy
        running: visible
    }
    KitIcon {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.busy && root.enabled
        name: "chevron_right"
        color: Theme.onSurfaceVariant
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
