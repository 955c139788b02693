// One card of the dashboard by its value: the card's view at its own
// height. Inert cards (the add sheet's previews) take no input.
// Components here are made by other views (loaders, navigators, dialogs),
// so they stay unbound.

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
            sourceComponent: {
                switch (root.card) {
                case DashboardModel.NetworkSpeed:
                    return networkSpeed;
                case DashboardModel.OutboundModeV2:
                    return outboundModeV2;
                case DashboardModel.OutboundMode:
                    return outboundMode;
                case DashboardModel.TrafficUsage:
                    return trafficUsage;
                case DashboardModel.NetworkDetection:
                    return networkDetection;
                case DashboardModel.TunButton:
                    return tunButton;
                case DashboardModel.VpnButton:
                    return vpnButton;
                case DashboardModel.SystemProxyButton:
                    return systemProxyButton;
                case DashboardModel.IntranetIp:
                    return intranetIp;
                case DashboardModel.MemoryInfo:
                    return memoryInfo;
                default:
                    return null;
                }
            }
        }
    }

    Component {
        id: networkSpeed
        NetworkSpeed {}
    }
    Component {
        id: outboundModeV2
        OutboundModeV2 {}
    }
    Component {
        id: outboundMode
        OutboundMode {}
    }
    Component {
        id: trafficUsage
        TrafficUsage {}
    }
    Component {
        id: networkDetection
        NetworkDetection {}
    }
    Component {
        id: tunButton
        TUNButton {}
    }
    Component {
        id: vpnButton
        VpnButton {}
    }
    Component {
        id: systemProxyButton
        SystemProxyButton {}
    }
    Component {
        id: intranetIp
        IntranetIP {}
    }
    Component {
        id: memoryInfo
        MemoryInfo {}
    }
}
