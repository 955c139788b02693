// The TUN switch of the network settings (gated).
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

GatedSwitchItem {
    id: root

    title: Tr.t("tun")
    subtitle: Tr.t("tunDesc")
    value: rows.tunEnable
    isReady: rows.isReady
    hint: Tr.t("preReadyHint")
    offHint: Tr.t("preReadyHintOff")
    onChanged: value => rows.setTunEnable(value)

    NetworkRowsModel {
        id: rows
    }
}
