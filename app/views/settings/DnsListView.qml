// The DNS settings page body: the override switch, the DNS options and the
// fallback filter. Every row edits one field of the patch's DNS section
// (whether or not the override is on); new entries are checked for the
// forms the engine reads.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

SettingsList {
    id: root

    readonly property EngineSettings settings: EngineSettings {}

    ListItem {
        objectName: "overrideItem"
        width: parent.width
        title: Tr.t("overrideDns")
        subtitle: Tr.t("overrideDnsDesc")
        delegate: SwitchDelegate {
            value: AppState.overrideDns
            onSwitched: value => AppState.setOverrideDns(value)
        }
    }
    DnsOptions {
        width: parent.width
        settings: root.settings
    }
    FallbackFilterOptions {
        width: parent.width
        settings: root.settings
    }
}
