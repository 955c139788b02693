// The VPN service's system proxy switch (gated).
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

GatedSwitchItem {
    id: root

    title: Tr.t("systemProxy")
    subtitle: Tr.t("systemProxyDesc")
    value: rows.vpnSystemProxy
    isReady: rows.isReady
    hint: Tr.t("preReadyHint")
    offHint: Tr.t("preReadyHintOff")
    onChanged: value => rows.setVpnSystemProxy(value)

    NetworkRowsModel {
        id: rows
    }
}
