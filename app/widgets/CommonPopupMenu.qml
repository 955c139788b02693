// The menu card of an anchored popup: entries of at least 200 wide, a
// hairline between entries, disabled entries at alpha 77. An entry with
// sub-entries slides to its sub-menu (with a back arrow and its title); a
// plain entry first closes the popup, then runs its action.
// Entries: { label, icon (optional), action (function, optional), children (list) }.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Rectangle {
    id: root

    property ThemeColors colors: Theme
    property var items: []
    property real minWidth: 200
    property real itemInset: 16
    property real fontSize: 15
    property var subItems: []
    property string subTitle: ""
    property bool showSubMenu: false

    // Asks the popup holding this menu to close.
    signal closeRequested()

    implicitWidth: slide.implicitWidth
    implicitHeight: slide.implicitHeight
    radius: 14
    color: root.colors.surfaceContainer
    clip: true

    component Entries: Column {
        id: entries
        property var entryList: []
        signal openSub(var entry)

        Repeater {
            model: entries.entryList
            delegate: Column {
                id: entryColumn
                required property var modelData
                required property int index
                readonly property bool hasChildren: (modelData.children || []).length > 0
                readonly property bool isEnabled: hasChildren || typeof modelData.action === "function"
                width: entries.width

                ItemDelegate {
                    objectName: "entry_" + entryColumn.modelData.label
                    width: parent.width
                    padding: 0
                    enabled: entryColumn.isEnabled
                    background: Rectangle {
                        color: parent.pressed ? Qt.alpha(root.colors.onSurface, 0.1) : root.color
                    }
                    contentItem: Row {
                        leftPadding: root.itemInset
                        rightPadding: 64
                        topPadding: root.itemInset
                        bottomPadding: root.itemInset
                        spacing: 16
                        KitIcon {
                            visible: (entryColumn.modelData.icon || "").length > 0
                            name: entryColumn.modelData.icon || ""
                            size: 19
                            color: entryColumn.isEnabled ? root.colors.onSurface : Qt.alpha(root.colors.onSurface, 77 / 255)
                        }
                        Text {
                            width: Math.max(root.minWidth - root.itemInset - 64, implicitWidth)
                            text: entryColumn.modelData.label
                            font.family: Typography.bodyMedium.family
                            font.pixelSize: root.fontSize
                            wrapMode: Text.Wrap
                            color: entryColumn.isEnabled ? root.colors.onSurface : Qt.alpha(root.colors.onSurface, 77 / 255)
                        }
                    }
                    onClicked: {
                        if (entryColumn.hasChildren) {
                            entries.openSub(entryColumn.modelData);
                            return;
                        }
                        const action = entryColumn.modelData.action;
                        root.closeRequested();
                        action();
                    }
                }
                Rectangle {
                    visible: entryColumn.index < entries.entryList.length - 1
                    width: parent.width
                    height: 1
                    color: root.colors.outlineVariant
                }
            }
        }
    }

    AnimatedCrossSlide {
        id: slide
        width: root.width
        duration: 250
        showSecond: root.showSubMenu
        firstChild: Entries {
            width: Math.max(root.minWidth, implicitWidth)
            entryList: root.items
            onOpenSub: entry => {
                root.subItems = entry.children;
                root.subTitle = entry.label;
                root.showSubMenu = true;
            }
        }
        secondChild: Column {
            width: Math.max(root.minWidth, implicitWidth)
            Row {
                leftPadding: 8
                topPadding: 6
                bottomPadding: 2
                spacing: 4
                ToolButton {
                    objectName: "subMenuBack"
                    padding: 8
                    implicitWidth: 34
                    implicitHeight: 34
                    contentItem: KitIcon {
                        name: "arrow_back"
                        size: 18
                        color: Qt.alpha(root.colors.onSurfaceVariant, 0.8)
                    }
                    onClicked: root.showSubMenu = false
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.subTitle.length > 0
                    text: root.subTitle
                    font: Typography.bodySmall
                    color: Qt.alpha(root.colors.onSurfaceVariant, 0.8)
                }
            }
            Entries {
                width: parent.width
                entryList: root.subItems
                onOpenSub: entry => {
                    root.subItems = entry.children;
                    root.subTitle = entry.label;
                }
            }
        }
    }
}
