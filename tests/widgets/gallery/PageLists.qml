// Settings rows with each delegate, section headers, selectable rows and
// the round check box.

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Flickable {
    id: root

    property bool switchOn: true
    property string mode: "rule"

    contentHeight: column.implicitHeight + 16
    clip: true

    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        ListHeader { Layout.fillWidth: true; title: "General"; isFirst: true }
        ListItem {
            Layout.fillWidth: true
            title: "Plain row"
            subtitle: "A tap runs the row's own action"
            leading: KitIcon { name: "info"; color: Theme.onSurfaceVariant }
        }
        ListItem {
            Layout.fillWidth: true
            title: "Allow LAN"
            subtitle: "Switch row"
            delegate: SwitchDelegate {
                value: root.switchOn
                onSwitched: value => root.switchOn = value
            }
        }
        ListItem {
            Layout.fillWidth: true
            title: "Mixed port"
            subtitle: "7890"
            delegate: InputDelegate { title: "Mixed port"; value: "7890"; resetValue: "7890" }
        }
        ListItem {
            Layout.fillWidth: true
            title: "Outbound mode"
            subtitle: root.mode
            delegate: OptionsDelegate {
                title: "Outbound mode"
                options: ["rule", "global", "direct"]
                value: root.mode
                onChosen: result => root.mode = result
            }
        }
        ListHeader { Layout.fillWidth: true; title: "Mode" }
        Repeater {
            model: ["rule", "global", "direct"]
            delegate: ListItem {
                required property string modelData
                Layout.fillWidth: true
                title: modelData
                delegate: RadioDelegate {
                    value: modelData
                    groupValue: root.mode
                    onTapped: root.mode = modelData
                }
            }
        }
        ListHeader { Layout.fillWidth: true; title: "Selectable rows" }
        CommonSelectedListItem { Layout.fillWidth: true; title: "Selected entry"; isSelected: true }
        CommonSelectedListItem { Layout.fillWidth: true; title: "Another entry" }
        Row {
            Layout.leftMargin: 16
            Layout.topMargin: 12
            spacing: 16
            CommonCheckBox { value: true }
            CommonCheckBox { value: false }
            CommonExpandIcon { expand: false; color: Theme.onSurface }
            CommonExpandIcon { expand: true; color: Theme.onSurface }
            CommonCircleLoading { width: 32; height: 32 }
            DisabledMask {
                disabled: true
                width: 80
                height: 32
                Rectangle { width: 80; height: 32; radius: 8; color: "#FFFF0000" }
            }
        }
    }
}
