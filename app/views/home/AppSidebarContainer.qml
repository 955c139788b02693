// Outside the mobile view: the navigation rail on the left (with the menu
// button that flips its labels and a vertical busy bar along its edge) and
// the page area on the right, clipped. After each layout of the page area
// the width the rail takes goes to the side width. In the mobile view the
// page area takes everything and nothing is written.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Item {
    id: root

    required property HomeShellModel shell
    default property alias content: area.data

    function reportSideWidth() {
        if (!root.shell.isMobile && area.width > 0 && AppState.viewSize.width > 0) {
            root.shell.setSideWidth(AppState.viewSize.width - area.width);
        }
    }

    function _reportSideWidthLater() {
        // Qt.callLater is a method; qmllint 6.4 reads it as a property.
        Qt.callLater(root.reportSideWidth); // qmllint disable type
    }

    Rectangle {
        id: sidebar
        objectName: "sidebar"
        visible: !root.shell.isMobile
        width: visible ? rail.width : 0
        height: root.height
        color: Theme.surfaceContainer

        Behavior on color {
            ColorAnimation {
                duration: 200 * KitRules.motion
            }
        }

        Flickable {
            id: railScroll
            y: 32
            width: rail.width
            height: sidebar.height - 32 - 16 - menuButton.height - 16
            contentHeight: rail.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            NavigationRail {
                id: rail
                objectName: "rail"
                shell: root.shell
            }
        }
        ToolButton {
            id: menuButton
            objectName: "menuButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            contentItem: KitIcon {
                name: "menu"
                size: 24
                color: Theme.onSurfaceVariant
            }
            onClicked: root.shell.toggleLabels()
        }
        // Made the first time something loads, then kept.
        KeepScope {
            objectName: "busyBar"
            visible: root.shell.loading && !root.shell.isMobile
            keep: true
            active: visible
            source: Qt.resolvedUrl("RailBusyBar.qml")
            width: sidebar.height
            height: 4
            x: sidebar.width - 2 - height / 2 - width / 2
            y: sidebar.height / 2 - height / 2
            rotation: 90
        }
    }

    Item {
        id: area
        objectName: "pageArea"
        x: sidebar.width
        width: root.width - x
        height: root.height
        clip: true
        onWidthChanged: root._reportSideWidthLater()
    }

    Connections {
        target: AppState
        function onViewSizeChanged() {
            root._reportSideWidthLater();
        }
    }
    Connections {
        target: root.shell
        function onIsMobileChanged() {
            root._reportSideWidthLater();
        }
    }
}
