// The frame of every page and of every sheet shown as a page or side sheet:
// a 56-high bar with a title (and an optional line under it, or a search
// field while searching) and its actions, the body, and a floating button slot. While searching, the bar
// takes the search look, the application's back command is blocked, and a
// back request leaves the search instead of the page.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    property string title: ""
    // A small line under the title (none while empty), and its object name.
    property string subtitle: ""
    property string subtitleKey: "appBarSubtitle"
    // A ready-made bar replaces the scaffold's own bar.
    property Component appBar: null
    default property alias body: bodyHolder.data
    property list<Item> actions
    // Declared in place by the page (hidden with its own `visible`); the
    // scaffold shows it at the bottom right.
    property Item floatingActionButton: null
    // The search button is offered; `searching` may also be set by the page.
    property bool searchable: false
    property bool searching: false
    // Looked up through the parents here, not once: a page moved to another
    // navigator alive finds the one it stands in now.
    readonly property bool canGoBack: {
        let navigator = null;
        for (let item = root.parent; item !== null && navigator === null; item = item.parent) {
            if (item.isNavigator === true) {
                navigator = item as Navigator;
            }
        }
        return navigator !== null && navigator.depth > 1 && navigator.currentItem === root;
    }

    // Every edit of the search field, with its whole text ("" when cleared).
    signal searched(string text)

    // Leaves the search mode: clears the field and reports the empty text.
    function handleExitSearching() {
        if (!root.searching) {
            return;
        }
        searchField.text = "";
        root.searched("");
        root.searching = false;
    }

    // A back request: while searching it leaves the search and keeps the page.
    function requestPop(): bool {
        if (root.searching) {
            root.handleExitSearching();
            return false;
        }
        return true;
    }

    color: root.colors.surface

    Loader {
        id: customBar
        width: root.width
        active: root.appBar !== null
        sourceComponent: root.appBar
    }

    Rectangle {
        id: bar
        objectName: "appBar"
        visible: root.appBar === null
        width: root.width
        height: 56
        color: root.searching ? (root.colors.isDark ? "#FF212121" : "#FFFFFFFF") : root.colors.surface

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            spacing: 4

            ToolButton {
                objectName: "leading"
                visible: root.searching || root.canGoBack
                icon.source: ""
                contentItem: KitIcon {
                    name: "arrow_back"
                    size: 24
                    color: root.searching ? "#FF9E9E9E" : root.colors.onSurface
                }
                onClicked: {
                    if (root.searching) {
                        root.handleExitSearching();
                    } else {
                        (KitRules.navigatorOf(root) as Navigator).back();
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: root.canGoBack ? 0 : 12
                visible: !root.searching
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.title
                    font: Typography.titleLarge
                    color: root.colors.onSurface
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: root.subtitleKey
                    Layout.fillWidth: true
                    visible: root.subtitle.length > 0
                    text: root.subtitle
                    font: Typography.bodySmall
                    color: root.colors.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                visible: root.searching
                placeholderText: Tr.t("search")
                font: Typography.titleLarge
                background: null
                onTextEdited: root.searched(text)
                onVisibleChanged: {
                    if (visible) {
                        forceActiveFocus();
                    }
                }
            }
            ActionRow {
                visible: !root.searching
                ToolButton {
                    objectName: "searchButton"
                    visible: root.searchable
                    contentItem: KitIcon {
                        name: "search"
                        size: 24
                        color: root.colors.onSurfaceVariant
                    }
                    onClicked: root.searching = true
                }
                Row {
                    spacing: 4
                    // The same list type; qmllint 6.4 reads the two sides differently.
                    children: root.actions // qmllint disable type
                }
            }
            ActionRow {
                visible: root.searching
                ToolButton {
                    objectName: "closeButton"
                    contentItem: KitIcon {
                        name: "close"
                        size: 24
                        color: "#FF9E9E9E"
                    }
                    onClicked: {
                        if (searchField.text.length > 0) {
                            searchField.text = "";
                            root.searched("");
                        } else {
                            root.searching = false;
                        }
                    }
                }
            }
        }
    }

    Loader {
        objectName: "searchBackBlock"
        active: root.searching
        // By its file: a bound component declared here would be refused by
        // the loader (Qt 6.4).
        source: Qt.resolvedUrl("SystemBackBlock.qml")
    }

    Item {
        id: bodyHolder
        y: 56
        width: root.width
        height: root.height - 56
    }

    Item {
        id: fabHolder
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: root.floatingActionButton !== null ? root.floatingActionButton.width : 0
        height: root.floatingActionButton !== null ? root.floatingActionButton.height : 0
    }
    Binding {
        target: root.floatingActionButton
        property: "parent"
        value: fabHolder
        when: root.floatingActionButton !== null
    }
}
