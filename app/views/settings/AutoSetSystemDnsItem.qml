// The switch that sets the system DNS servers while TUN runs.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    title: Tr.t("autoSetSystemDns")
    delegate: SwitchDelegate {
        value: rows.autoSetSystemDns
        onSwitched: value => rows.setAutoSetSystemDns(value)
    }

    NetworkRowsModel {
        id: rows
    }
}
