// The system proxy switch of the network settings (gated).
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

GatedSwitchItem {
    id: root

    title: Tr.t("systemProxy")
    subtitle: Tr.t("systemProxyDesc")
    value: rows.systemProxy
    isReady: rows.isReady
    hint: Tr.t("preReadyHint")
    offHint: Tr.t("preReadyHintOff")
    onChanged: value => rows.setSystemProxy(value)

    NetworkRowsModel {
        id: rows
    }
}
