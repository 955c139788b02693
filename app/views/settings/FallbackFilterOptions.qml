// The fallback filter section of the DNS page: five rows over the filter
// of the engine settings' DNS section.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Column {
    id: root

    required property EngineSettings settings

    ListHeader {
        width: parent.width
        title: Tr.t("fallbackFilter")
    }
    SwitchSettingItem {
        objectName: "geoipItem"
        title: "Geoip"
        value: root.settings.filterGeoip
        onSwitched: value => root.settings.filterGeoip = value
    }
    TextSettingItem {
        objectName: "geoipCodeItem"
        title: Tr.t("geoipCode")
        value: root.settings.filterGeoipCode
        check: text => SettingsValidator.geoipCodeError(text, Tr.t("geoipCode"))
        onSubmitted: value => root.settings.filterGeoipCode = value
    }
    ListSettingItem {
        objectName: "geositeItem"
        title: "Geosite"
        items: root.settings.filterGeosite
        onSubmitted: items => root.settings.filterGeosite = items
    }
    ListSettingItem {
        objectName: "ipcidrItem"
        title: Tr.t("ipcidr")
        items: root.settings.filterIpcidr
        check: text => SettingsValidator.cidrError(text, Tr.t("value"))
        onSubmitted: items => root.settings.filterIpcidr = items
    }
    ListSettingItem {
        objectName: "domainItem"
        title: Tr.t("domain")
        items: root.settings.filterDomain
        check: text => SettingsValidator.domainPatternError(text, Tr.t("value"))
        onSubmitted: items => root.settings.filterDomain = items
    }
    RowDividers {
        column: root
    }
}
