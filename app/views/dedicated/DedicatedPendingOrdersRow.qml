// The row of unpaid dedicated orders: a receipt icon, how many there are
// and "Pay now"; the whole row opens them.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

CommonCard {
    id: root

    required property string label

    signal payRequested()

    objectName: "dedicated-pending-orders"
    filled: true
    pressable: true
    onClicked: root.payRequested()

    Item {
        implicitHeight: Math.max(56, row.implicitHeight + 24)

        RowLayout {
            id: row
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            KitIcon {
                name: "receipt_long"
                size: 22
                color: Theme.tertiary
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pendingText"
                Layout.fillWidth: true
                // Wrapped text: the row gives it what is left, not its one-line width.
                Layout.preferredWidth: 0
                text: root.label
                wrapMode: Text.Wrap
                font: Typography.bodyMedium
                color: Theme.onSurface
            }
            Text {
                textFormat: Text.PlainText
                text: Tr.t("dedicatedGoPay")
                font.family: Typography.labelLarge.family
                font.pointSize: Typography.labelLarge.pointSize
                font.weight: Font.Bold
                color: Theme.primary
            }
            KitIcon {
                name: "chevron_right"
                size: 20
                color: Theme.primary
            }
        }
    }
}
