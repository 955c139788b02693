// One card of the add sheet: the card shown inert, and over its top-right
// corner (8 pixels outside) a round add button.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Item {
    id: root

    property int card: -1
    property real cardHeight: 0

    signal add()

    implicitHeight: root.cardHeight

    DashboardCard {
        anchors.fill: parent
        card: root.card
        cardHeight: root.cardHeight
        inert: true
    }
    RoundButton {
        objectName: "addCard"
        x: root.width - width + 8
        y: -8
        width: 24
        height: 24
        padding: 2
        contentItem: KitIcon {
            name: "add"
            size: 20
            color: Theme.onPrimary
        }
        background: Rectangle {
            radius: 12
            color: Theme.primary
        }
        onClicked: root.add()
    }
}
