// The call to action before the first connection: sign in (again), or get
// a plan when the subscription has expired.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

AbstractButton {
    id: root

    required property StartButtonModel model
    readonly property string labelKey: root.model.ctaKey
    readonly property bool opensStore: root.model.ctaOpensStore

    objectName: "loginCta"
    text: Tr.t(root.labelKey)
    implicitHeight: 48
    implicitWidth: row.implicitWidth + 48
    Accessible.name: root.text

    background: Rectangle {
        radius: 24
        color: Theme.primary
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Theme.onPrimary
            opacity: root.pressed ? 0.1 : root.hovered ? 0.08 : 0
        }
    }
    // Deferring the content only pays when a style replaces it; none does.
    contentItem: Item { // qmllint disable deferred-property-id
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.opensStore ? "shopping_cart" : "account_circle"
                size: 20
                color: Theme.onPrimary
            }
            Text {
                textFormat: Text.PlainText
                objectName: "ctaLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font.family: Typography.titleMedium.family
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Theme.onPrimary
            }
        }
    }
}
