// The outbound mode card in one row: a segmented bar over rule and global
// whose thumb takes the colour of the current mode; a change goes through
// the controller.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    OutboundModeModel {
        id: outbound
    }

    CommonTabBar {
        objectName: "modeTabs"
        anchors.fill: parent
        anchors.margins: 8
        values: [Modes.Rule, Modes.Global]
        labels: [Tr.t("rule"), Tr.t("global")]
        groupValue: outbound.mode
        color: "transparent"
        thumbColor: outbound.mode === Modes.Global ? CardColors.darken3PrimaryContainer
                  : outbound.mode === Modes.Rule ? Theme.secondaryContainer : Theme.tertiaryContainer
        onChosen: value => outbound.choose(value)
    }
}
