// The plan sync after a payment: a spinner and the pass of six, with Cancel,
// which ends the sync. A tap outside does not close it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    required property PaymentCompletion model

    objectName: "planSyncDialog"
    title: Tr.t("paymentSyncingTitle")

    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        running: true
    }
    Text {
        textFormat: Text.PlainText
        objectName: "syncProgress"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Tr.t("paymentSyncing", [Math.max(1, root.model.syncProgress)])
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurface
    }

    actions: [
        TextButton {
            objectName: "cancelSync"
            text: Tr.t("cancel")
            onClicked: {
                root.model.cancelSync();
                root.close();
            }
        }
    ]
}
