// The basic configuration page: thirteen rows, each showing one field of
// the engine settings, the application settings or the network settings
// and writing only that field.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    readonly property EngineSettings engine: EngineSettings {}
    readonly property ApplicationSettings application: ApplicationSettings {}
    readonly property NetworkRowsModel network: NetworkRowsModel {}

    title: Tr.t("basicConfig")

    SettingsList {
        anchors.fill: parent

        SettingRow {
            objectName: "logLevelItem"
            width: parent.width
            glyph: "info"
            title: Tr.t("logLevel")
            subtitle: root.engine.logLevel
            delegate: OptionsDelegate {
                title: Tr.t("logLevel")
                options: root.engine.logLevels
                value: root.engine.logLevel
                onChosen: result => root.engine.logLevel = result
            }
        }
        SettingRow {
            objectName: "keepAliveIntervalItem"
            width: parent.width
            glyph: "timer"
            title: Tr.t("keepAliveIntervalDesc")
            subtitle: root.engine.keepAliveInterval + " " + Tr.t("seconds")
            delegate: InputDelegate {
                title: Tr.t("keepAliveIntervalDesc")
                value: String(root.engine.keepAliveInterval)
                suffixText: Tr.t("seconds")
                resetValue: "30"
                validator: text => SettingsValidator.keepAliveError(text)
                onSubmitted: result => {
                    if (SettingsValidator.keepAliveError(result).length === 0) {
                        root.engine.keepAliveInterval = SettingsValidator.keepAliveValue(result);
                    }
                }
            }
        }
        SettingRow {
            objectName: "testUrlItem"
            width: parent.width
            glyph: "timeline"
            title: Tr.t("testUrl")
            subtitle: root.application.testUrl
            delegate: InputDelegate {
                title: Tr.t("testUrl")
                value: root.application.testUrl
                resetValue: SettingsValidator.defaultTestUrl
                validator: text => SettingsValidator.testUrlError(text)
                onSubmitted: result => root.application.testUrl = result
            }
        }
        PortItem {
            objectName: "portItem"
            width: parent.width
            port: root.engine.mixedPort
        }
        HostsItem {
            objectName: "hostsItem"
            width: parent.width
        }
        SwitchSettingItem {
            objectName: "ipv6Item"
            glyph: "water"
            title: "IPv6"
            subtitle: Tr.t("ipv6Desc")
            value: root.engine.ipv6
            onSwitched: value => root.engine.ipv6 = value
        }
        SwitchSettingItem {
            objectName: "allowLanItem"
            glyph: "device_hub"
            title: Tr.t("allowLan")
            subtitle: Tr.t("allowLanDesc")
            value: root.engine.allowLan
            onSwitched: value => root.engine.allowLan = value
        }
        SwitchSettingItem {
            objectName: "unifiedDelayItem"
            glyph: "compress"
            title: Tr.t("unifiedDelay")
            subtitle: Tr.t("unifiedDelayDesc")
            value: root.engine.unifiedDelay
            onSwitched: value => root.engine.unifiedDelay = value
        }
        SettingRow {
            objectName: "appendSystemDnsItem"
            width: parent.width
            glyph: "dns"
            title: Tr.t("appendSystemDns")
            subtitle: Tr.t("appendSystemDnsTip")
            delegate: SwitchDelegate {
                value: root.network.appendSystemDns
                onSwitched: value => root.network.appendSystemDns = value
            }
        }
        SwitchSettingItem {
            objectName: "findProcessItem"
            glyph: "polymer"
            title: Tr.t("findProcessMode")
            subtitle: Tr.t("findProcessModeDesc")
            value: root.engine.findProcessAlways
            onSwitched: value => root.engine.findProcessAlways = value
        }
        SwitchSettingItem {
            objectName: "tcpConcurrentItem"
            glyph: "double_arrow"
            title: Tr.t("tcpConcurrent")
            subtitle: Tr.t("tcpConcurrentDesc")
            value: root.engine.tcpConcurrent
            onSwitched: value => root.engine.tcpConcurrent = value
        }
        SwitchSettingItem {
            objectName: "geodataLoaderItem"
            glyph: "memory"
            title: Tr.t("geodataLoader")
            subtitle: Tr.t("geodataLoaderDesc")
            value: root.engine.geodataMemConservative
            onSwitched: value => root.engine.geodataMemConservative = value
        }
        ExternalControllerItem {
            objectName: "externalControllerItem"
            width: parent.width
            settings: root.engine
        }
    }
}
