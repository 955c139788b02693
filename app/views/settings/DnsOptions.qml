// The options section of the DNS page: fifteen rows over the engine
// settings' DNS section.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Column {
    id: root

    required property EngineSettings settings

    ListHeader {
        width: parent.width
        title: Tr.t("options")
    }
    SwitchSettingItem {
        objectName: "statusItem"
        title: Tr.t("status")
        subtitle: Tr.t("statusDesc")
        value: root.settings.dnsEnable
        onSwitched: value => root.settings.dnsEnable = value
    }
    TextSettingItem {
        objectName: "listenItem"
        title: Tr.t("listen")
        value: root.settings.dnsListen
        check: text => SettingsValidator.dnsListenError(text, Tr.t("listen"))
        onSubmitted: value => root.settings.dnsListen = value
    }
    SwitchSettingItem {
        objectName: "useHostsItem"
        title: Tr.t("useHosts")
        value: root.settings.dnsUseHosts
        onSwitched: value => root.settings.dnsUseHosts = value
    }
    SwitchSettingItem {
        objectName: "useSystemHostsItem"
        title: Tr.t("useSystemHosts")
        value: root.settings.dnsUseSystemHosts
        onSwitched: value => root.settings.dnsUseSystemHosts = value
    }
    SwitchSettingItem {
        objectName: "ipv6Item"
        title: "IPv6"
        value: root.settings.dnsIpv6
        onSwitched: value => root.settings.dnsIpv6 = value
    }
    SwitchSettingItem {
        objectName: "respectRulesItem"
        title: Tr.t("respectRules")
        subtitle: Tr.t("respectRulesDesc")
        value: root.settings.dnsRespectRules
        onSwitched: value => root.settings.dnsRespectRules = value
    }
    SwitchSettingItem {
        objectName: "preferH3Item"
        title: "PreferH3"
        subtitle: Tr.t("preferH3Desc")
        value: root.settings.dnsPreferH3
        onSwitched: value => root.settings.dnsPreferH3 = value
    }
    ListItem {
        objectName: "dnsModeItem"
        width: parent.width
        title: Tr.t("dnsMode")
        subtitle: root.settings.dnsMode
        delegate: OptionsDelegate {
            title: Tr.t("dnsMode")
            options: root.settings.dnsModes
            value: root.settings.dnsMode
            onChosen: result => root.settings.dnsMode = result
        }
    }
    TextSettingItem {
        objectName: "fakeIpRangeItem"
        title: Tr.t("fakeipRange")
        value: root.settings.dnsFakeIpRange
        check: text => SettingsValidator.cidrError(text, Tr.t("fakeipRange"))
        onSubmitted: value => root.settings.dnsFakeIpRange = value
    }
    ListSettingItem {
        objectName: "fakeIpFilterItem"
        title: Tr.t("fakeipFilter")
        items: root.settings.dnsFakeIpFilter
        check: text => SettingsValidator.domainPatternError(text, Tr.t("value"))
        onSubmitted: items => root.settings.dnsFakeIpFilter = items
    }
    ListSettingItem {
        objectName: "defaultNameserverItem"
        title: Tr.t("defaultNameserver")
        subtitle: Tr.t("defaultNameserverDesc")
        items: root.settings.dnsDefaultNameserver
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
        onSubmitted: items => root.settings.dnsDefaultNameserver = items
    }
    NameserverPolicyItem {
        objectName: "nameserverPolicyItem"
        width: parent.width
    }
    ListSettingItem {
        objectName: "nameserverItem"
        title: Tr.t("nameserver")
        subtitle: Tr.t("nameserverDesc")
        items: root.settings.dnsNameserver
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
        onSubmitted: items => root.settings.dnsNameserver = items
    }
    ListSettingItem {
        objectName: "fallbackItem"
        title: Tr.t("fallback")
        subtitle: Tr.t("fallbackDesc")
        items: root.settings.dnsFallback
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
        onSubmitted: items => root.settings.dnsFallback = items
    }
    ListSettingItem {
        objectName: "proxyServerNameserverItem"
        title: Tr.t("proxyNameserver")
        subtitle: Tr.t("proxyNameserverDesc")
        items: root.settings.dnsProxyServerNameserver
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
        onSubmitted: items => root.settings.dnsProxyServerNameserver = items
    }
    RowDividers {
        column: root
    }
}
