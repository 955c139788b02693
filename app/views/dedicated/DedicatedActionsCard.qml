// The machine's actions: renew, change IP (only while active) and refund.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

DedicatedSection {
    id: root

    required property DedicatedMachinePageModel model

    DedicatedActionRow {
        width: parent.width
        visible: root.model.renewVisible
        actionId: "renew"
        icon: "autorenew"
        title: Tr.t("dedicatedRenew")
        subtitle: Tr.t("dedicatedRenewHint")
        onTapped: root.model.renew()
    }
    DedicatedActionRow {
        width: parent.width
        visible: root.model.changeIpVisible
        actionId: "change-ip"
        icon: "swap_horiz"
        title: Tr.t("dedicatedChangeIp")
        subtitle: root.model.changeIpSubtitle
        enabled: root.model.changeIpEnabled
        busy: root.model.changeIpBusy
        onTapped: root.model.changeIp()
    }
    DedicatedActionRow {
        width: parent.width
        actionId: "refund"
        icon: "undo"
        title: Tr.t("dedicatedRefund")
        subtitle: Tr.t("dedicatedRefundHint")
        danger: true
        onTapped: root.model.refund()
    }
}
