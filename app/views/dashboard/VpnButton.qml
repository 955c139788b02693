// The VPN card: its switch writes `enable` of the VPN settings; the sheet
// shows the VPN, its system proxy and the stack rows.
// Components here are made by other views (loaders, navigators, dialogs),
// so they stay unbound.

pragma ComponentBehavior: Bound

import QtQuick
import Qel

QuickOptionCard {
    id: root

    label: "VPN"
    icon: "multiline_chart"
    sheetTitle: "VPN"
    checked: options.vpn
    onToggled: checked => options.vpn = checked
    rowsFile: Qt.resolvedUrl("VpnOptionRows.qml")

    QuickOptionsModel {
        id: options
    }
}
