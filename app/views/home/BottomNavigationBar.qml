// The bottom navigation bar of the mobile view: one destination per entry,
// the selected one's icon in a pill; a choice goes to the controller. Under
// the icon stands the page's name, or its short form where the name does not
// fit the entry's width; where neither fits the icon stands alone, with the
// name as its tooltip. The name is always the entry's accessible name.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property HomeShellModel shell

    implicitHeight: 80
    color: Theme.surfaceContainer

    Row {
        anchors.fill: parent

        Repeater {
            model: root.shell

            delegate: Item {
                id: destination
                required property int index
                required property string label
                required property string icon
                required property int page
                readonly property bool selected: destination.index === root.shell.currentIndex
                readonly property string name: Tr.t(destination.label)
                readonly property string shortName: Tr.t(destination.label + "Short")
                // The text under the icon; empty when none fits.
                readonly property string shownName: fullMetrics.advanceWidth <= caption.width ? destination.name
                                                    : shortMetrics.advanceWidth <= caption.width ? destination.shortName
                                                    : ""
                objectName: "barEntry" + destination.index
                Accessible.role: Accessible.PageTab
                Accessible.name: destination.name
                ToolTip.visible: destination.shownName !== destination.name && tap.containsMouse
                ToolTip.text: destination.name
                ToolTip.delay: 500

                width: root.width / Math.max(1, root.shell.count)
                height: root.height

                Rectangle {
                    id: pill
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 64
                    height: 32
                    radius: 16
                    color: destination.selected ? Theme.secondaryContainer : "transparent"

                    NavigationIcon {
                        anchors.centerIn: parent
                        icon: destination.icon
                        page: destination.page
                        color: destination.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                    }
                }
                TextMetrics {
                    id: fullMetrics
                    font: Typography.labelMedium
                    text: destination.name
                }
                TextMetrics {
                    id: shortMetrics
                    font: Typography.labelMedium
                    text: destination.shortName
                }
                Text {
                    textFormat: Text.PlainText
                    id: caption
                    objectName: "barLabel"
                    anchors.top: pill.bottom
                    anchors.topMargin: 4
                    width: parent.width - 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: destination.shownName
                    font: Typography.labelMedium
                    color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                }
                MouseArea {
                    id: tap
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.shell.choose(destination.index)
                }
            }
        }
    }
}
