// The dashboard page: the cards in a grid whose column count follows the
// content width, the start button as the floating button, and in the bar
// the core status, the proxied browser and the edit button. Edit mode
// shows the editable grid (cards move, are added and removed, each change
// saved once it settles); back or the edit button leave it, saving.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonScaffold {
    id: root

    property bool isEdit: false
    // The cards were made once (start-up hears of the first time).
    property bool _cardsMade: false
    readonly property DashboardModel dashboard: dashboardModel
    readonly property SuperGrid editGrid: editLoader.item as SuperGrid
    readonly property MasonryGrid grid: gridLoader.item as MasonryGrid

    objectName: "dashboard"
    title: Tr.t("dashboard")

    // Stores the order of the editable grid once its last drop settled.
    function save() {
        const grid = root.editGrid;
        if (grid === null) {
            return;
        }
        if (!grid.isTransformCompleted) {
            pendingSave.enabled = true;
            return;
        }
        root.dashboard.save(grid.currentChildren.map(entry => entry.key));
    }

    function toggleEdit() {
        if (root.isEdit) {
            root.save();
            root.isEdit = false;
        } else {
            root.isEdit = true;
        }
    }

    // Made when first opened: the first screen loads none of its files.
    readonly property ComponentCache _sheets: ComponentCache {}

    function openAddSheet() {
        const navigator = KitRules.navigatorOf(root) as Navigator;
        if (navigator !== null) {
            navigator.showSheet(root._sheets.load(Qt.resolvedUrl("DashboardAddSheet.qml")), {
                addable: root.dashboard.addable,
                addAction: entry => {
                    if (root.editGrid !== null) {
                        root.editGrid.handleAdd(entry);
                    }
                }
            });
        }
    }

    // Back leaves edit mode (saving) and never the page.
    function requestPop(): bool {
        if (root.isEdit) {
            root.toggleEdit();
            return false;
        }
        return true;
    }

    DashboardModel {
        id: dashboardModel
        textScale: Typography.textScale
    }
    CoreStatusModel {
        id: coreStatus
    }
    Connections {
        id: pendingSave
        enabled: false
        target: root.editGrid
        function onIsTransformCompletedChanged() {
            if (root.editGrid.isTransformCompleted) {
                pendingSave.enabled = false;
                root.save();
            }
        }
    }

    actions: [
        FadeScaleBox {
            visible: !root.isEdit
            width: implicitWidth
            height: 48
            child: coreStatusAction
        },
        ProxyBrowserButton {
            objectName: "proxyBrowserButton"
            shown: !root.isEdit
            proxyRunning: coreStatus.proxyRunning
        },
        ToolButton {
            objectName: "addButton"
            visible: root.isEdit && root.dashboard.hasAddable
            contentItem: KitIcon {
                name: "add_circle"
                size: 24
                color: Theme.onSurfaceVariant
            }
            onClicked: root.openAddSheet()
        },
        ToolButton {
            objectName: "editButton"
            contentItem: FadeRotationScaleBox {
                child: root.isEdit ? saveIcon : editIcon
            }
            onClicked: root.toggleEdit()
        }
    ]

    // The children the switch boxes take, unseen until then.
    Item {
        visible: false
        CoreStatusAction {
            id: coreStatusAction
            status: coreStatus
        }
        KitIcon {
            id: editIcon
            name: "edit"
            size: 24
            color: Theme.onSurfaceVariant
        }
        KitIcon {
            id: saveIcon
            name: "save"
            size: 24
            color: Theme.onSurfaceVariant
        }
    }

    floatingActionButton: StartButton {}

    Flickable {
        id: scroller
        objectName: "dashboardScroll"
        anchors.fill: parent
        contentHeight: 16 + (root.isEdit ? editLoader.height : gridLoader.height) + 88
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        // Files of their own: the loaders make them outside this file.
        Loader {
            id: gridLoader
            x: 16
            y: 16
            width: scroller.width - 32
            active: !root.isEdit
            onLoaded: {
                if (!root._cardsMade) {
                    root._cardsMade = true;
                    Root.homePageCompleted();
                }
            }
            Component.onCompleted: gridLoader.setSource(Qt.resolvedUrl("DashboardGrid.qml"), {
                "dashboard": root.dashboard
            })
        }
        Loader {
            id: editLoader
            x: 16
            y: 16
            width: scroller.width - 32
            active: root.isEdit
            Component.onCompleted: editLoader.setSource(Qt.resolvedUrl("DashboardEditGrid.qml"), {
                "dashboard": root.dashboard
            })
        }
    }
    Connections {
        target: root.editGrid
        function onUpdated() {
            root.save();
        }
    }
}
