// The application settings: nine switches, each over one field of the
// application settings and writing only that field.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    readonly property ApplicationSettings settings: ApplicationSettings {}

    title: Tr.t("application")

    SettingsList {
        anchors.fill: parent

        SwitchSettingItem {
            objectName: "minimizeOnExitItem"
            title: Tr.t("minimizeOnExit")
            subtitle: Tr.t("minimizeOnExitDesc")
            value: root.settings.minimizeOnExit
            onSwitched: value => root.settings.minimizeOnExit = value
        }
        SwitchSettingItem {
            objectName: "autoLaunchItem"
            title: Tr.t("autoLaunch")
            subtitle: Tr.t("autoLaunchDesc")
            value: root.settings.autoLaunch
            onSwitched: value => root.settings.autoLaunch = value
        }
        SwitchSettingItem {
            objectName: "silentLaunchItem"
            title: Tr.t("silentLaunch")
            subtitle: Tr.t("silentLaunchDesc")
            value: root.settings.silentLaunch
            onSwitched: value => root.settings.silentLaunch = value
        }
        SwitchSettingItem {
            objectName: "autoRunItem"
            title: Tr.t("autoRun")
            subtitle: Tr.t("autoRunDesc")
            value: root.settings.autoRun
            onSwitched: value => root.settings.autoRun = value
        }
        SwitchSettingItem {
            objectName: "isAnimateToPageItem"
            title: Tr.t("tabAnimation")
            subtitle: Tr.t("tabAnimationDesc")
            value: root.settings.isAnimateToPage
            onSwitched: value => root.settings.isAnimateToPage = value
        }
        SwitchSettingItem {
            objectName: "openLogsItem"
            title: Tr.t("logcat")
            subtitle: Tr.t("logcatDesc")
            value: root.settings.openLogs
            onSwitched: value => root.settings.openLogs = value
        }
        SwitchSettingItem {
            objectName: "closeConnectionsItem"
            title: Tr.t("autoCloseConnections")
            subtitle: Tr.t("autoCloseConnectionsDesc")
            value: root.settings.closeConnections
            onSwitched: value => root.settings.closeConnections = value
        }
        SwitchSettingItem {
            objectName: "onlyStatisticsProxyItem"
            title: Tr.t("onlyStatisticsProxy")
            subtitle: Tr.t("onlyStatisticsProxyDesc")
            value: root.settings.onlyStatisticsProxy
            onSwitched: value => root.settings.onlyStatisticsProxy = value
        }
        SwitchSettingItem {
            objectName: "autoCheckUpdateItem"
            title: Tr.t("autoCheckUpdate")
            subtitle: Tr.t("autoCheckUpdateDesc")
            value: root.settings.autoCheckUpdate
            onSwitched: value => root.settings.autoCheckUpdate = value
        }
    }
}
