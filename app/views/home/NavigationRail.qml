// The side rail: one destination per entry (the icon in a pill while
// selected, the label under it while labels are shown); its width is
// whatever the destinations and their labels take.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Column {
    id: root

    required property HomeShellModel shell
    readonly property real minimumWidth: 72

    width: Math.max(root.minimumWidth, root.widestLabel + 16)
    spacing: 4
    property real widestLabel: 0

    function _measure() {
        let widest = 0;
        for (let i = 0; i < destinations.count; ++i) {
            const item = destinations.itemAt(i);
            if (item !== null) {
                widest = Math.max(widest, item.labelWidth);
            }
        }
        root.widestLabel = root.shell.showLabel ? widest : 0;
    }

    function _measureLater() {
        // Qt.callLater is a method; qmllint 6.4 reads it as a property.
        Qt.callLater(root._measure); // qmllint disable type
    }

    Repeater {
        id: destinations
        model: root.shell
        onItemAdded: root._measureLater()

        delegate: Item {
            id: destination
            required property int index
            required property string label
            required property string icon
            required property int page
            readonly property bool selected: destination.index === root.shell.currentIndex
            readonly property real labelWidth: labelText.implicitWidth
            objectName: "railEntry" + destination.index

            width: root.width
            height: 32 + 8 + (root.shell.showLabel ? labelText.implicitHeight + 4 : 0) + 8

            Rectangle {
                id: pill
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 56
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
                id: labelText
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: pill.bottom
                anchors.topMargin: 4
                visible: root.shell.showLabel
                text: Tr.t(destination.label)
                font: Typography.labelLarge
                color: Theme.onSurface
                onImplicitWidthChanged: root._measureLater()
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.shell.choose(destination.index)
            }
        }
    }

    Connections {
        target: root.shell
        function onSettingsChanged() {
            root._measure();
        }
    }
}
