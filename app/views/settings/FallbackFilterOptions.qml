// The fallback filter section of the DNS page: five rows over the filter
// record of the patch's DNS section.
import QtQuick
import Qel
import Qel.Widgets

Column {
    id: root

    ListHeader {
        width: parent.width
        title: Tr.t("fallbackFilter")
    }
    PatchSwitchItem {
        objectName: "geoipItem"
        width: parent.width
        title: "Geoip"
        path: "dns.fallback-filter.geoip"
    }
    PatchInputItem {
        objectName: "geoipCodeItem"
        title: Tr.t("geoipCode")
        path: "dns.fallback-filter.geoip-code"
        check: text => SettingsValidator.geoipCodeError(text, Tr.t("geoipCode"))
    }
    PatchListItem {
        objectName: "geositeItem"
        title: "Geosite"
        path: "dns.fallback-filter.geosite"
    }
    PatchListItem {
        objectName: "ipcidrItem"
        title: Tr.t("ipcidr")
        path: "dns.fallback-filter.ipcidr"
        check: text => SettingsValidator.cidrError(text, Tr.t("value"))
    }
    PatchListItem {
        objectName: "domainItem"
        title: Tr.t("domain")
        path: "dns.fallback-filter.domain"
        check: text => SettingsValidator.domainPatternError(text, Tr.t("value"))
    }
    RowDividers {
        column: root
    }
}
