// The intranet address card: a spinner while the local address is not yet
// known, "No network" without one, else the address.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    label: Tr.t("intranetIP")
    icon: "devices"

    IntranetIpModel {
        id: localIp
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16 * Typography.apFactor
        anchors.rightMargin: 16 * Typography.apFactor
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 * Typography.apFactor
        height: Typography.bodyMediumHeight + 2

        BusyIndicator {
            objectName: "ipSpinner"
            visible: !localIp.isKnown
            running: visible
            width: parent.height
            height: parent.height
            padding: 2
            Material.accent: Theme.primary
        }
        TooltipText {
            objectName: "ipText"
            visible: localIp.isKnown
            width: parent.width
            text: localIp.hasNetwork ? localIp.address : Tr.t("noNetwork")
            font.family: Typography.bodyMedium.family
            font.pointSize: Typography.bodyMedium.pointSize + 0.75
            color: Qt.alpha(Theme.onSurface, 0.8)
        }
    }
}
