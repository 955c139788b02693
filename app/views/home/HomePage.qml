// The whole content of the main window once started: the main pages side
// by side in one page view, with a bottom bar in the mobile view (600 wide
// and less) or a side rail beside them, and the top-level back handling.
// The shell holds no page logic: entries, the current page and the view
// mode come from the application state; a page change always goes through
// the controller.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    readonly property HomeShellModel shell: shellModel
    readonly property HomePageView pageView: pageView

    HomeShellModel {
        id: shellModel
    }

    HomeBackScopeContainer {
        anchors.fill: parent
        pageView: pageView

        AppSidebarContainer {
            anchors.fill: parent
            shell: shellModel

            Rectangle {
                anchors.fill: parent
                color: Theme.surface

                Behavior on color {
                    ColorAnimation {
                        duration: 200 * KitRules.motion
                    }
                }

                HomePageView {
                    id: pageView
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: bottomBar.visible ? bottomBar.top : parent.bottom
                    shell: shellModel
                }
                // Made the first time the view is narrow, then kept.
                KeepScope {
                    id: bottomBar
                    objectName: "bottomBar"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    visible: shellModel.isMobile
                    keep: true
                    active: shellModel.isMobile
                    source: Qt.resolvedUrl("BottomNavigationBar.qml")
                    properties: ({
                            "shell": shellModel
                        })
                }
            }
        }
    }
}
