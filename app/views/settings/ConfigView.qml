// The basic configuration page: thirteen rows, each showing one field of
// the engine patch, the application settings or the network settings and
// writing only that field.
import QtQuick
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    // The records the rows show, read by key.
    readonly property var patch: AppState.patchClashConfig
    readonly property var appSetting: AppState.appSetting
    readonly property var networkSetting: AppState.networkSetting

    title: Tr.t("basicConfig")

    SettingsList {
        anchors.fill: parent

        SettingRow {
            objectName: "logLevelItem"
            width: parent.width
            glyph: "info"
            title: Tr.t("logLevel")
            subtitle: root.patch["log-level"]
            delegate: OptionsDelegate {
                title: Tr.t("logLevel")
                options: ["debug", "info", "warning", "error", "silent"]
                value: root.patch["log-level"]
                onChosen: result => SettingsWrites.patch("log-level", result)
            }
        }
        SettingRow {
            objectName: "keepAliveIntervalItem"
            width: parent.width
            glyph: "timer"
            title: Tr.t("keepAliveIntervalDesc")
            subtitle: root.patch["keep-alive-interval"] + " " + Tr.t("seconds")
            delegate: InputDelegate {
                title: Tr.t("keepAliveIntervalDesc")
                value: String(root.patch["keep-alive-interval"])
                suffixText: Tr.t("seconds")
                resetValue: "30"
                validator: text => SettingsValidator.keepAliveError(text)
                onSubmitted: result => {
                    if (SettingsValidator.keepAliveError(result).length === 0) {
                        SettingsWrites.patch("keep-alive-interval", SettingsValidator.keepAliveValue(result));
                    }
                }
            }
        }
        SettingRow {
            objectName: "testUrlItem"
            width: parent.width
            glyph: "timeline"
            title: Tr.t("testUrl")
            subtitle: root.appSetting.testUrl
            delegate: InputDelegate {
                title: Tr.t("testUrl")
                value: root.appSetting.testUrl
                resetValue: SettingsValidator.defaultTestUrl
                validator: text => SettingsValidator.testUrlError(text)
                onSubmitted: result => SettingsWrites.app("testUrl", result)
            }
        }
        PortItem {
            objectName: "portItem"
            width: parent.width
        }
        HostsItem {
            objectName: "hostsItem"
            width: parent.width
        }
        PatchSwitchRow {
            objectName: "ipv6Item"
            glyph: "water"
            title: "IPv6"
            subtitle: Tr.t("ipv6Desc")
            path: "ipv6"
        }
        PatchSwitchRow {
            objectName: "allowLanItem"
            glyph: "device_hub"
            title: Tr.t("allowLan")
            subtitle: Tr.t("allowLanDesc")
            path: "allow-lan"
        }
        PatchSwitchRow {
            objectName: "unifiedDelayItem"
            glyph: "compress"
            title: Tr.t("unifiedDelay")
            subtitle: Tr.t("unifiedDelayDesc")
            path: "unified-delay"
        }
        SettingRow {
            objectName: "appendSystemDnsItem"
            width: parent.width
            glyph: "dns"
            title: Tr.t("appendSystemDns")
            subtitle: Tr.t("appendSystemDnsTip")
            delegate: SwitchDelegate {
                value: root.networkSetting.appendSystemDns
                onSwitched: value => SettingsWrites.network("appendSystemDns", value)
            }
        }
        PatchSwitchRow {
            objectName: "findProcessItem"
            glyph: "polymer"
            title: Tr.t("findProcessMode")
            subtitle: Tr.t("findProcessModeDesc")
            path: "find-process-mode"
            valueOn: "always"
            valueOff: "off"
        }
        PatchSwitchRow {
            objectName: "tcpConcurrentItem"
            glyph: "double_arrow"
            title: Tr.t("tcpConcurrent")
            subtitle: Tr.t("tcpConcurrentDesc")
            path: "tcp-concurrent"
        }
        PatchSwitchRow {
            objectName: "geodataLoaderItem"
            glyph: "memory"
            title: Tr.t("geodataLoader")
            subtitle: Tr.t("geodataLoaderDesc")
            path: "geodata-loader"
            valueOn: "memconservative"
            valueOff: "standard"
        }
        ExternalControllerItem {
            objectName: "externalControllerItem"
            width: parent.width
        }
    }
}
