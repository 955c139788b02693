// The proxies page: the groups the core loaded, in tabs or in one list by
// the persisted style, with the search (proxy names only), the header
// actions (scroll to the selected proxy in the tab layout, and the menu
// with the style sheet and, while the core reports any, the providers) and
// in the tab layout the floating button that tests the current group.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonScaffold {
    id: root

    readonly property ProxiesPageModel page: pageModel
    readonly property ProxiesTabView tabView: body.item as ProxiesTabView
    readonly property ProxiesListView listView: body.item as ProxiesListView

    objectName: "proxiesView"
    title: Tr.t("proxies")
    searchable: true
    onSearched: text => root._onSearch(text)

    function _onSearch(text: string) {
        AppState.setQuery("proxies", text);
    }

    function scrollToGroupSelected() {
        if (root.tabView !== null) {
            root.tabView.scrollToGroupSelected();
        }
    }

    function openSettings() {
        const navigator = KitRules.navigatorOf(root) as Navigator;
        if (navigator !== null) {
            navigator.showSheet(settingsSheet, {}, true);
        }
    }

    function openProviders() {
        const navigator = KitRules.navigatorOf(root) as Navigator;
        if (navigator !== null) {
            navigator.showExtend(providersSheet, {});
        }
    }

    ProxiesPageModel {
        id: pageModel
        onPageLeft: root.handleExitSearching()
    }

    actions: [
        ToolButton {
            objectName: "scrollToSelected"
            visible: pageModel.isTab
            contentItem: KitIcon {
                name: "adjust"
                size: 24
                color: Theme.onSurfaceVariant
            }
            onClicked: root.scrollToGroupSelected()
        },
        CommonPopupBox {
            id: menu
            objectName: "moreMenu"
            popup: Component {
                CommonPopupMenu {
                    items: {
                        const entries = [{ label: Tr.t("settings"), icon: "tune", action: () => root.openSettings() }];
                        if (pageModel.hasProviders) {
                            entries.push({ label: Tr.t("providers"), icon: "poll", action: () => root.openProviders() });
                        }
                        return entries;
                    }
                }
            }
            ToolButton {
                objectName: "moreButton"
                contentItem: KitIcon {
                    name: "more_vert"
                    size: 24
                    color: Theme.onSurfaceVariant
                }
                onClicked: menu.open(0, KitRules.isMobile(root.Window.width) ? 0 : 20)
            }
        }
    ]

    floatingActionButton: DelayTestButton {
        visible: pageModel.isTab
        tester: root.tabView !== null ? root.tabView.tester : null
        run: () => root.tabView !== null && root.tabView.delayTestCurrentGroup()
    }

    // Files of their own: the loader makes them outside this file.
    Loader {
        id: body
        anchors.fill: parent
        source: pageModel.isTab ? Qt.resolvedUrl("ProxiesTabView.qml") : Qt.resolvedUrl("ProxiesListView.qml")
    }

    Component {
        id: settingsSheet
        AdaptiveSheetScaffold {
            objectName: "settingsSheet"
            title: Tr.t("settings")
            ProxiesSetting {
                anchors.fill: parent
            }
        }
    }
    Component {
        id: providersSheet
        ProvidersView {}
    }
}
