// The machine page's list: the header card, then the sections its status
// has (setup progress and hint; the reason it is stopped; addresses;
// traffic and service period; actions; the failure notice).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

ColumnLayout {
    id: root

    required property DedicatedMachinePageModel model
    readonly property var sections: root.model.sections

    spacing: 12

    DedicatedMachineHeader {
        Layout.fillWidth: true
        model: root.model
    }
    DedicatedProgressCard {
        Layout.fillWidth: true
        visible: root.sections.indexOf("progress") >= 0
        model: root.model
    }
    DedicatedReasonBox {
        objectName: "dedicated-provision-hint"
        Layout.fillWidth: true
        visible: root.sections.indexOf("provisionHint") >= 0
        tone: DedicatedTone.Progress
        icon: "sync"
        text: Tr.t("dedicatedProvisionHint")
    }
    DedicatedReasonBox {
        objectName: "dedicated-reason"
        Layout.fillWidth: true
        visible: root.sections.indexOf("blockReason") >= 0 || root.sections.indexOf("failure") >= 0
        tone: root.model.reasonTone
        icon: root.model.reasonIcon
        text: root.model.reasonText
        actionText: root.sections.indexOf("failure") >= 0 ? Tr.t("dedicatedContactSupport") : ""
        onActionTriggered: root.model.openSupport()
    }
    DedicatedIpCard {
        Layout.fillWidth: true
        visible: root.sections.indexOf("ip") >= 0
        model: root.model
    }
    DedicatedUsageCard {
        Layout.fillWidth: true
        visible: root.sections.indexOf("usage") >= 0
        model: root.model
    }
    DedicatedActionsCard {
        Layout.fillWidth: true
        visible: root.sections.indexOf("actions") >= 0
        model: root.model
    }
}
