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

    property var colors: Theme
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
        // As wide as the widest entry, at least minWidth.
        readonly property real widest: {
            let widest = root.minWidth;
            for (let i = 0; i < entryRepeater.count; ++i) {
                const entry = entryRepeater.itemAt(i);
                if (entry !== null) {
                    widest = Math.max(widest, entry.naturalWidth);
                }
            }
            return widest;
        }
        signal openSub(var entry)

        width: entries.widest

        Repeater {
            id: entryRepeater
            model: entries.entryList
            delegate: Column {
                id: entryColumn
                required property var modelData
                required property int index
                readonly property bool hasChildren: (modelData.children || []).length > 0
                readonly property bool isEnabled: hasChildren || typeof modelData.action === "function"
                readonly property real naturalWidth: entryButton.implicitWidth
                width: entries.width

                ItemDelegate {
                    id: entryButton
                    objectName: "entry_" + entryColumn.modelData.label
                    width: parent.width
                    padding: 0
                    enabled: entryColumn.isEnabled
                    background: Rectangle {
                        color: entryButton.pressed ? Qt.alpha(root.colors.onSurface, 0.1) : root.color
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
                            textFormat: Text.PlainText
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
        duration: 250 * KitRules.motion
        showSecond: root.showSubMenu
        firstChild: Entries {
            entryList: root.items
            onOpenSub: entry => {
                root.subItems = entry.children;
                root.subTitle = entry.label;
                root.showSubMenu = true;
            }
        }
        secondChild: Column {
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
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.subTitle.length > 0
                    text: root.subTitle
                    font: Typography.bodySmall
                    color: Qt.alpha(root.colors.onSurfaceVariant, 0.8)
                }
            }
            Entries {
                entryList: root.subItems
                onOpenSub: entry => {
                    root.subItems = entry.children;
                    root.subTitle = entry.label;
                }
            }
        }
    }
}
