// The core status action of the dashboard's bar: a check while connected,
// a spinner with "Connecting..." while connecting, and "Disconnected" in
// the error colours. Outside connecting a press asks first, then restarts
// the core.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

AbstractButton {
    id: root

    required property CoreStatusModel status
    readonly property bool connected: root.status.status === CoreStatusModel.Connected
    readonly property bool connecting: root.status.status === CoreStatusModel.Connecting
    // The restart question while it is open.
    property var question: null

    objectName: "coreStatusAction"
    implicitHeight: 32
    implicitWidth: root.connected ? 32 : row.implicitWidth + 24
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    ToolTip.visible: root.hovered
    ToolTip.text: Tr.t("coreStatus")
    Accessible.name: Tr.t("coreStatus")

    onClicked: {
        if (root.connecting) {
            return;
        }
        root.question = Dialogs.showMessage(root, Tr.t("tip"), Tr.t(root.status.restartQuestionKey), result => {
            if (result === true) {
                root.status.restartCore();
            }
        });
    }

    background: Rectangle {
        radius: height / 2
        color: root.connected ? "#FF69F0AE" : root.connecting ? Theme.primary : Theme.error
    }
    // Deferring the content only pays when a style replaces it; none does.
    contentItem: Item { // qmllint disable deferred-property-id
        KitIcon {
            anchors.centerIn: parent
            visible: root.connected
            name: "check"
            size: 20
            font.weight: Font.Black
            color: "#FF000000"
        }
        Row {
            id: row
            anchors.centerIn: parent
            visible: !root.connected
            spacing: 6
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.connecting
                running: root.connecting
                width: Typography.bodyMediumHeight
                height: Typography.bodyMediumHeight
                padding: 2
                Material.accent: Theme.onPrimary
            }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.connecting
                name: "replay"
                size: 18
                color: Theme.onError
            }
            Text {
                textFormat: Text.PlainText
                objectName: "coreStatusText"
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.t(root.connecting ? "connecting" : "disconnected")
                font: Typography.labelLarge
                color: root.connecting ? Theme.onPrimary : Theme.onError
            }
        }
    }
}
