// The hosts row: opens the map editor; the pairs it hands back replace the
// hosts whole, in their order, so deleted names go.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

SettingRow {
    id: root

    readonly property EngineMapModel hosts: EngineMapModel {
        field: EngineMapModel.Hosts
    }

    glyph: "list"
    title: "Hosts"
    subtitle: Tr.t("hostsDesc")
    delegate: OpenDelegate {
        blur: false
        page: Component {
            MapInputPage {
                title: "Hosts"
                entries: root.hosts.entries
                valueValidator: text => SettingsValidator.hostsValueError(text, Tr.t("value"))
                keyValidator: text => SettingsValidator.domainPatternError(text, Tr.t("key"))
            }
        }
        onClosedWith: result => {
            if (result !== undefined) {
                root.hosts.setEntries(result);
            }
        }
    }
}
