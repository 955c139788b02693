// Said on the payment page while a payment at the gateway is awaited: the
// page updates by itself once the panel has it, and the user can open the
// gateway page again (after leaving it unpaid) or have the order checked.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    // A check the user asked for runs.
    required property bool checking

    signal reopenRequested()
    signal checkRequested()

    objectName: "awaitingPayment"
    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: root.colors.secondaryContainer

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BusyIndicator {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                Material.accent: root.colors.onSecondaryContainer
                running: root.visible
            }
            Text {
                objectName: "awaitingTitle"
                Layout.fillWidth: true
                text: Tr.t("paymentAwaitingTitle")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.titleSmall
                color: root.colors.onSecondaryContainer
            }
        }
        Text {
            objectName: "awaitingHint"
            Layout.fillWidth: true
            text: Tr.t("paymentAwaitingHint")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.bodySmall
            color: root.colors.onSecondaryContainer
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            TextButton {
                objectName: "reopenGateway"
                text: Tr.t("paymentReopenGateway")
                contentColor: root.colors.onSecondaryContainer
                onClicked: root.reopenRequested()
            }
            TextButton {
                objectName: "checkPayment"
                enabled: !root.checking
                text: Tr.t("paymentCheckNow")
                contentColor: root.colors.onSecondaryContainer
                onClicked: root.checkRequested()
            }
        }
    }
}
