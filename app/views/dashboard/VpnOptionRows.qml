// The rows of the VPN card's sheet: VPN, its system proxy and the stack.
// A file of its own, loaded when the sheet opens: the settings rows are not
// loaded with the dashboard.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Column {
    id: root

    VPNItem {
        width: root.width
    }
    VpnSystemProxyItem {
        width: root.width
    }
    TunStackItem {
        width: root.width
    }
}
