// The bottom navigation bar of the mobile view: one destination per entry,
// the selected one's icon in a pill; a choice goes to the controller.
pragma ComponentBehavior: Bound

import QtQuick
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
                objectName: "barEntry" + destination.index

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
                Text {
                    textFormat: Text.PlainText
                    anchors.top: pill.bottom
                    anchors.topMargin: 4
                    width: parent.width - 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: Tr.t(destination.label)
                    font: Typography.labelMedium
                    color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.shell.choose(destination.index)
                }
            }
        }
    }
}
