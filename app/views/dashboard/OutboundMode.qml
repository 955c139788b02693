// The outbound mode card: a radio row for each offered mode (rule and
// global); the current mode of the engine patch is marked (none with
// direct), and a choice goes through the controller.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    label: Tr.t("outboundMode")
    icon: "call_split"
    labelLines: 2

    OutboundModeModel {
        id: outbound
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 16
        spacing: 0

        Repeater {
            model: [{ mode: Modes.Rule, key: "rule" }, { mode: Modes.Global, key: "global" }]
            delegate: ListItem {
                id: row
                required property var modelData
                objectName: "modeRow_" + row.modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                leftPadding: 12 * Typography.apFactor
                rightPadding: 16 * Typography.apFactor
                topPadding: 0
                bottomPadding: 0
                horizontalTitleGap: 4
                implicitHeight: 0
                title: Tr.t(row.modelData.key)
                delegate: RadioDelegate {
                    value: row.modelData.mode
                    groupValue: outbound.mode
                    onTapped: outbound.choose(row.modelData.mode)
                    onToggledOff: outbound.choose(row.modelData.mode)
                }
            }
        }
    }
}
