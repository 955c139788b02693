// One card of the dashboard by its value: the card's view at its own
// height. Inert cards (the add sheet's previews) take no input.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    property int card: -1
    property real cardHeight: 0
    property bool inert: false

    implicitHeight: root.cardHeight

    ActivateBox {
        anchors.fill: parent
        active: !root.inert

        Loader {
            width: root.width
            height: root.height
            // By address: only the kinds of card shown are loaded.
            source: {
                switch (root.card) {
                case DashboardModel.NetworkSpeed:
                    return "NetworkSpeed.qml";
                case DashboardModel.OutboundModeV2:
                    return "OutboundModeV2.qml";
                case DashboardModel.OutboundMode:
                    return "OutboundMode.qml";
                case DashboardModel.TrafficUsage:
                    return "TrafficUsage.qml";
                case DashboardModel.NetworkDetection:
                    return "NetworkDetection.qml";
                case DashboardModel.TunButton:
                    return "TUNButton.qml";
                case DashboardModel.VpnButton:
                    return "VpnButton.qml";
                case DashboardModel.SystemProxyButton:
                    return "SystemProxyButton.qml";
                case DashboardModel.IntranetIp:
                    return "IntranetIP.qml";
                case DashboardModel.MemoryInfo:
                    return "MemoryInfo.qml";
                default:
                    return "";
                }
            }
        }
    }
}
