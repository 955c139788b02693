// The application root inside the window: the application's navigator with
// the home page as its first page (the mobile view pushes its routes
// here), and over it the overlay that dialogs, status messages and the busy
// card use, with the title strip over narrow windows. It reports the
// content's size, and the pointer moving over it brings back paused frames.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    onWidthChanged: Root.reportViewSize(width, height)
    onHeightChanged: Root.reportViewSize(width, height)
    Component.onCompleted: Root.reportViewSize(width, height)

    HoverHandler {
        onPointChanged: Root.pointerMoved()
    }

    Navigator {
        id: appNavigator
        objectName: "appNavigator"

        anchors.fill: parent
        anchors.topMargin: Root.showsWindowHeader ? Root.windowHeaderHeight : 0
        initialItem: HomePage {}
    }

    WindowHeader {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: Root.showsWindowHeader
        z: 1
    }

    // The status messages at the top, one at a time.
    Pane {
        id: messageCard

        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(500, parent.width - 32)
        visible: Root.messages.currentId !== ""
        z: 2
        Material.elevation: 4
        Material.background: Root.theme.surfaceContainerHigh
        padding: 16

        RowLayout {
            anchors.fill: parent

            Label {
                Layout.fillWidth: true
                text: Root.messages.currentText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Root.theme.onSurface
            }
            Button {
                visible: Root.messages.currentActionLabel !== ""
                text: Root.messages.currentActionLabel
                flat: true
                onClicked: Root.messages.pressAction(Root.messages.currentId)
            }
        }
    }

    // The busy card of the mobile layout, sliding in from the right.
    Pane {
        id: loadingCard

        readonly property real shownX: root.width - width - 16

        anchors.top: messageCard.visible ? messageCard.bottom : parent.top
        anchors.topMargin: 8 + (Root.showsWindowHeader ? Root.windowHeaderHeight : 0)
        x: Root.showsLoadingCard ? shownX : root.width
        visible: x < root.width
        height: 54
        z: 2
        Material.elevation: 4
        Material.background: Root.theme.surfaceContainerHigh
        padding: 12

        Behavior on x {
            NumberAnimation {
                duration: 200
            }
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: (Root.l10n.localeName, Root.l10n.tr("loading"))
                color: Root.theme.onSurface
            }
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                running: loadingCard.visible
            }
        }
    }

    DialogLayer {
        anchors.fill: parent
    }
}
