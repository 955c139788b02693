// The VPN service switch.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    title: "VPN"
    subtitle: Tr.t("vpnEnableDesc")
    delegate: SwitchDelegate {
        value: rows.vpnEnable
        onSwitched: value => rows.setVpnEnable(value)
    }

    NetworkRowsModel {
        id: rows
    }
}
