// The frame of a sheet's content by where it is shown: a bottom sheet gets a
// drag handle and a header bar (title centred without actions); a page or
// side sheet gets a scaffold whose bar has a close button when it has no
// actions.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property int sheetType: Navigator.Page
    property string title: ""
    property list<Item> actions
    default property alias body: bodyHolder.data
    readonly property bool isBottomSheet: root.sheetType === Navigator.BottomSheet

    implicitWidth: root.sheetType === Navigator.SideSheet ? KitRules.sideSheetWidth : 0
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        Rectangle {
            visible: root.isBottomSheet
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            implicitWidth: 32
            implicitHeight: 4
            radius: 2
            color: root.colors.onSurfaceVariant
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: root.isBottomSheet ? 8 : 0
            Layout.rightMargin: root.isBottomSheet ? 8 : 0
            Layout.preferredHeight: 56
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: 16
                horizontalAlignment: root.isBottomSheet && root.actions.length === 0 ? Text.AlignHCenter
                                                                                     : Text.AlignLeft
                text: root.title
                font: Typography.titleLarge
                color: root.colors.onSurface
                elide: Text.ElideRight
            }
            ActionRow {
                ToolButton {
                    objectName: "sheetClose"
                    visible: root.sheetType === Navigator.SideSheet && root.actions.length === 0
                    contentItem: KitIcon {
                        name: "close"
                        size: 24
                        color: root.colors.onSurfaceVariant
                    }
                    onClicked: {
                        for (let item = root.parent; item; item = item.parent) {
                            if (typeof item.dismiss === "function") {
                                item.dismiss();
                                return;
                            }
                        }
                    }
                }
                Row {
                    spacing: 4
                    // The same list type; qmllint 6.4 reads the two sides differently.
                    children: root.actions // qmllint disable type
                }
            }
        }
        Item {
            id: bodyHolder
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: childrenRect.height
        }
    }
}
