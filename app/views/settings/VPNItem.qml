// The VPN service switch.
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
