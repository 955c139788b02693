// The about page: the application's icon, name and version with its
// description, and the manual update check (loading shown until its
// outcome has been closed).
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    title: Tr.t("about")

    AboutInfo {
        id: info
    }

    SettingsList {
        anchors.fill: parent

        Item {
            width: parent.width
            height: 16
        }
        Flow {
            x: 16
            width: parent.width - 32
            spacing: 16

            Rectangle {
                width: 64
                height: 64
                radius: 16
                color: Theme.primaryContainer

                KitIcon {
                    anchors.centerIn: parent
                    name: "shield"
                    size: 36
                    color: Theme.onPrimaryContainer
                }
            }
            Column {
                spacing: 4

                Text {
                    textFormat: Text.PlainText
                    text: "Veltaro"
                    font: Typography.headlineSmall
                    color: Theme.onSurface
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "version"
                    text: info.version
                    font: Typography.labelLarge
                    color: Theme.onSurfaceVariant
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            x: 16
            width: parent.width - 32
            topPadding: 24
            text: Tr.t("desc")
            font: Typography.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: 12
        }
        ListHeader {
            width: parent.width
            title: Tr.t("more")
        }
        // Pressable, since a card that is not disables what it holds; the
        // row inside takes the tap.
        CommonCard {
            x: 16
            width: parent.width - 32
            filled: true
            radius: 18
            pressable: true

            ListItem {
                objectName: "checkUpdateItem"
                title: Tr.t("checkUpdate")
                subtitle: Tr.t("checkUpdateDesc")
                leading: KitIcon {
                    name: "system_update"
                    color: Theme.onSurfaceVariant
                }
                onTapped: Controller.checkUpdate()
            }
        }
    }
}
