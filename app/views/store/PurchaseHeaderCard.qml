// The purchase page's header: the current plan with its traffic and expiry
// while signed in, else an invitation to sign in.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    required property PurchasePageModel model

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: root.colors.secondaryContainer

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8

        Text {
            textFormat: Text.PlainText
            visible: root.model.signedIn
            text: Tr.t("purchaseCurrentPlan")
            font: Typography.labelMedium
            color: root.colors.onSecondaryContainer
        }
        Text {
            textFormat: Text.PlainText
            objectName: "currentPlanName"
            visible: root.model.signedIn
            text: root.model.currentPlanName
            font: Typography.titleMedium
            color: root.colors.onSecondaryContainer
        }
        Flow {
            Layout.fillWidth: true
            visible: root.model.signedIn
            spacing: 6
            CommonChip {
                label: root.model.headerTrafficText
            }
            CommonChip {
                label: root.model.headerExpiryText
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: !root.model.signedIn
            text: "\u{1F512} " + Tr.t("purchaseLoginPrompt")
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: root.colors.onSecondaryContainer
        }
        TextButton {
            objectName: "goLogin"
            visible: !root.model.signedIn
            text: Tr.t("purchaseGoLogin")
            onClicked: root.model.goLogin()
        }
    }
}
