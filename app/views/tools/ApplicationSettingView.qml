// The application settings: nine switches, each over one field of the
// application settings and writing only that field.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    // field, title key, subtitle key, in the page's order.
    readonly property var rows: [
        ["minimizeOnExit", "minimizeOnExit", "minimizeOnExitDesc"],
        ["autoLaunch", "autoLaunch", "autoLaunchDesc"],
        ["silentLaunch", "silentLaunch", "silentLaunchDesc"],
        ["autoRun", "autoRun", "autoRunDesc"],
        ["isAnimateToPage", "tabAnimation", "tabAnimationDesc"],
        ["openLogs", "logcat", "logcatDesc"],
        ["closeConnections", "autoCloseConnections", "autoCloseConnectionsDesc"],
        ["onlyStatisticsProxy", "onlyStatisticsProxy", "onlyStatisticsProxyDesc"],
        ["autoCheckUpdate", "autoCheckUpdate", "autoCheckUpdateDesc"],
    ]

    title: Tr.t("application")

    SettingsList {
        anchors.fill: parent

        Repeater {
            model: root.rows
            delegate: ListItem {
                id: row

                required property var modelData

                objectName: row.modelData[0] + "Item"
                width: parent.width
                title: Tr.t(row.modelData[1])
                subtitle: Tr.t(row.modelData[2])
                delegate: SwitchDelegate {
                    value: AppState.appSetting[row.modelData[0]] === true
                    onSwitched: value => SettingsWrites.app(row.modelData[0], value)
                }
            }
        }
    }
}
