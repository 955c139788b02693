// One outside provider: its name, age and size, its subscription usage,
// and the chips that load a local file into it and, for providers fetched
// over HTTP, update it from its source (a spinner while that runs).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Item {
    id: root

    required property string name
    required property string desc
    required property bool hasSubscription
    required property real upload
    required property real download
    required property real total
    required property real expire
    required property bool canSync
    required property bool isUpdating

    signal syncRequested()
    signal uploadRequested()

    objectName: "provider_" + root.name
    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        x: 16
        y: 4
        width: root.width - 32
        spacing: 0

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.name
            font: Typography.bodyLarge
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 4
        }
        Text {
            textFormat: Text.PlainText
            objectName: "providerDesc"
            visible: root.desc.length > 0
            width: parent.width
            text: root.desc
            font: Typography.bodySmall
            color: Theme.onSurfaceVariant
        }
        Item {
            width: 1
            height: 4
        }
        SubscriptionInfoView {
            visible: root.hasSubscription
            width: parent.width
            upload: root.upload
            download: root.download
            total: root.total
            expire: root.expire
        }
        Item {
            width: 1
            height: 8
        }
        Flow {
            width: parent.width
            spacing: 12
            CommonChip {
                objectName: "uploadChip"
                label: Tr.t("upload")
                avatar: "upload"
                onActivated: root.uploadRequested()
            }
            Item {
                visible: root.canSync && root.isUpdating
                width: 30
                height: 30
                BusyIndicator {
                    objectName: "syncProgress"
                    anchors.fill: parent
                    anchors.margins: 2
                    padding: 0
                    running: parent.visible
                }
            }
            CommonChip {
                objectName: "syncChip"
                visible: root.canSync && !root.isUpdating
                label: Tr.t("sync")
                avatar: "sync"
                onActivated: root.syncRequested()
            }
        }
        Item {
            width: 1
            height: 4
        }
    }
}
