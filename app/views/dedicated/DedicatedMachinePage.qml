// The page of one dedicated machine, found by its id in the dedicated
// state at every change: a spinner until the first refresh ended, the
// "destroyed" view when a loaded list lacks it, the error view when
// nothing could be loaded, else its header and the sections of its status.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The route's argument.
    property var machineId: 0
    readonly property DedicatedMachinePageModel model: machine

    objectName: "dedicatedMachinePage"
    title: root.model.title
    actions: [
        ToolButton {
            objectName: "dedicated-machine-refresh"
            visible: root.model.present
            ToolTip.visible: hovered
            ToolTip.text: Tr.t("pageRefresh")
            contentItem: KitIcon {
                name: "refresh"
                size: 24
                color: Theme.onSurface
            }
            onClicked: root.model.refresh()
        }
    ]

    DedicatedMachinePageModel {
        id: machine
        context: root.context
        machineId: root.machineId
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.model.spinner
        running: visible
    }

    // The machine is gone.
    Column {
        objectName: "dedicated-gone"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: root.model.gone
        spacing: 12

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "dns"
            size: 48
            color: Theme.onSurfaceVariant
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("dedicatedGoneTitle")
            wrapMode: Text.Wrap
            font: Typography.titleMedium
            color: Theme.onSurface
        }
        TonalButton {
            objectName: "dedicated-gone-back"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.t("pageBack")
            onClicked: {
                if (root.canGoBack) {
                    (KitRules.navigatorOf(root) as Navigator).back();
                }
            }
        }
    }

    // Nothing could be loaded.
    Column {
        objectName: "dedicated-load-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: root.model.failed
        spacing: 12

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud_off"
            size: 48
            color: Theme.onSurfaceVariant
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("dedicatedLoadFailed", [Tr.t("dedicatedMachinesNoun")])
            wrapMode: Text.Wrap
            font: Typography.titleMedium
            color: Theme.onSurface
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("dedicatedLoadFailedHint")
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: Theme.onSurfaceVariant
        }
        TonalButton {
            objectName: "dedicated-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.t("dedicatedRetry")
            onClicked: root.model.refresh()
        }
    }

    Flickable {
        id: scroller
        objectName: "dedicated-machine-content"
        anchors.fill: parent
        visible: root.model.present
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        clip: true

        DedicatedMachineContent {
            id: content
            width: Math.min(parent.width - 32, 760)
            x: (parent.width - width) / 2
            y: 16
            model: root.model
        }
    }
    PullToRefresh {
        target: scroller
        visible: root.model.present && (refreshing || pulled > 0)
        refreshing: root.model.refreshing
        onRefreshRequested: root.model.refresh()
    }
}
