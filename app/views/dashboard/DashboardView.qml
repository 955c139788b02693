// The dashboard page: the cards in a grid whose column count follows the
// content width, the start button as the floating button, and in the bar
// the core status, the proxied browser and the edit button. Edit mode
// shows the editable grid (cards move, are added and removed, each change
// saved once it settles); back or the edit button leave it, saving.
// Components here are made by other views (loaders, navigators, dialogs;
// Qt 6.4's loaders refuse a bound one), so they stay unbound; the linter
// of 6.4 accepts outside ids only in bound components, hence the
// `qmllint disable unqualified` on the lines that read them.

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonScaffold {
    id: root

    property bool isEdit: false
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

    function openAddSheet() {
        const navigator = KitRules.navigatorOf(root) as Navigator;
        if (navigator !== null) {
            navigator.showSheet(addSheet, {});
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

    floatingActionButton: Component {
        StartButton {}
    }

    Flickable {
        id: scroller
        objectName: "dashboardScroll"
        anchors.fill: parent
        contentHeight: 16 + (root.isEdit ? editLoader.height : gridLoader.height) + 88
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Loader {
            id: gridLoader
            x: 16
            y: 16
            width: scroller.width - 32
            active: !root.isEdit
            sourceComponent: MasonryGrid {
                objectName: "dashboardGrid"
                width: gridLoader.width // qmllint disable unqualified
                crossAxisCount: root.dashboard.columns // qmllint disable unqualified
                mainAxisSpacing: root.dashboard.spacing // qmllint disable unqualified
                crossAxisSpacing: root.dashboard.spacing // qmllint disable unqualified

                Repeater {
                    model: root.dashboard.cards // qmllint disable unqualified
                    delegate: Item {
                        id: cell
                        required property int card
                        required property int span
                        required property real cardHeight
                        objectName: "card" + cell.card
                        MasonryGrid.crossAxisCellCount: cell.span
                        MasonryGrid.mainAxisCellCount: 0
                        implicitHeight: cell.cardHeight

                        DashboardCard {
                            anchors.fill: parent
                            card: cell.card
                            cardHeight: cell.cardHeight
                        }
                    }
                }
            }
        }
        Loader {
            id: editLoader
            x: 16
            y: 16
            width: scroller.width - 32
            active: root.isEdit
            sourceComponent: SuperGrid {
                id: superGrid
                objectName: "editGrid"
                crossAxisCount: root.dashboard.columns // qmllint disable unqualified
                mainAxisSpacing: root.dashboard.spacing // qmllint disable unqualified
                crossAxisSpacing: root.dashboard.spacing // qmllint disable unqualified
                cardDelegate: Component {
                    DashboardCard {
                        property var entry
                        card: entry ? entry.key : -1
                        cardHeight: entry ? entry.cardHeight : 0
                    }
                }
                onUpdated: root.save() // qmllint disable unqualified
                Component.onCompleted: superGrid.setChildren(root.dashboard.cards.entries()) // qmllint disable unqualified

                SystemBackBlock {}
            }
        }
    }

    Component {
        id: addSheet
        AdaptiveSheetScaffold {
            id: sheet
            title: Tr.t("add")
            AddDashboardWidgetModal {
                width: parent.width
                height: Math.max(implicitHeight, parent.height)
                addable: root.dashboard.addable // qmllint disable unqualified
                addAction: entry => {
                    if (root.editGrid !== null) {
                        root.editGrid.handleAdd(entry);
                    }
                }
            }
        }
    }
}
