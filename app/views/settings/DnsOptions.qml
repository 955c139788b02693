// The options section of the DNS page: fifteen rows over the patch's DNS
// section.
import QtQuick
import Qel
import Qel.Widgets

Column {
    id: root

    readonly property var patch: AppState.patchClashConfig
    readonly property var dns: root.patch.dns
    readonly property var modes: ["normal", "fakeIp", "redirHost", "hosts"]
    readonly property var modeTexts: ["normal", "fake-ip", "redir-host", "hosts"]

    ListHeader {
        width: parent.width
        title: Tr.t("options")
    }
    PatchSwitchItem {
        objectName: "statusItem"
        width: parent.width
        title: Tr.t("status")
        subtitle: Tr.t("statusDesc")
        path: "dns.enable"
    }
    PatchInputItem {
        objectName: "listenItem"
        title: Tr.t("listen")
        path: "dns.listen"
        check: text => SettingsValidator.dnsListenError(text, Tr.t("listen"))
    }
    PatchSwitchItem {
        objectName: "useHostsItem"
        width: parent.width
        title: Tr.t("useHosts")
        path: "dns.use-hosts"
    }
    PatchSwitchItem {
        objectName: "useSystemHostsItem"
        width: parent.width
        title: Tr.t("useSystemHosts")
        path: "dns.use-system-hosts"
    }
    PatchSwitchItem {
        objectName: "ipv6Item"
        width: parent.width
        title: "IPv6"
        path: "dns.ipv6"
    }
    PatchSwitchItem {
        objectName: "respectRulesItem"
        width: parent.width
        title: Tr.t("respectRules")
        subtitle: Tr.t("respectRulesDesc")
        path: "dns.respect-rules"
    }
    PatchSwitchItem {
        objectName: "preferH3Item"
        width: parent.width
        title: "PreferH3"
        subtitle: Tr.t("preferH3Desc")
        path: "dns.prefer-h3"
    }
    ListItem {
        objectName: "dnsModeItem"
        width: parent.width
        title: Tr.t("dnsMode")
        subtitle: root.modes[root.modeTexts.indexOf(root.dns["enhanced-mode"])] ?? ""
        delegate: OptionsDelegate {
            title: Tr.t("dnsMode")
            options: root.modes
            value: root.modes[root.modeTexts.indexOf(root.dns["enhanced-mode"])]
            onChosen: result => SettingsWrites.patch("dns.enhanced-mode", root.modeTexts[root.modes.indexOf(result)])
        }
    }
    PatchInputItem {
        objectName: "fakeIpRangeItem"
        title: Tr.t("fakeipRange")
        path: "dns.fake-ip-range"
        check: text => SettingsValidator.cidrError(text, Tr.t("fakeipRange"))
    }
    PatchListItem {
        objectName: "fakeIpFilterItem"
        title: Tr.t("fakeipFilter")
        path: "dns.fake-ip-filter"
        check: text => SettingsValidator.domainPatternError(text, Tr.t("value"))
    }
    PatchListItem {
        objectName: "defaultNameserverItem"
        title: Tr.t("defaultNameserver")
        subtitle: Tr.t("defaultNameserverDesc")
        path: "dns.default-nameserver"
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
    }
    NameserverPolicyItem {
        objectName: "nameserverPolicyItem"
        width: parent.width
    }
    PatchListItem {
        objectName: "nameserverItem"
        title: Tr.t("nameserver")
        subtitle: Tr.t("nameserverDesc")
        path: "dns.nameserver"
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
    }
    PatchListItem {
        objectName: "fallbackItem"
        title: Tr.t("fallback")
        subtitle: Tr.t("fallbackDesc")
        path: "dns.fallback"
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
    }
    PatchListItem {
        objectName: "proxyServerNameserverItem"
        title: Tr.t("proxyNameserver")
        subtitle: Tr.t("proxyNameserverDesc")
        path: "dns.proxy-server-nameserver"
        check: text => SettingsValidator.resolverError(text, Tr.t("value"))
    }
    RowDividers {
        column: root
    }
}
