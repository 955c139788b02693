// The nameserver policy row: opens the map editor; the pairs it hands back
// replace the policy whole, in their order. Keys are domain patterns;
// values one or more resolvers.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    readonly property EngineMapModel policy: EngineMapModel {
        field: EngineMapModel.NameserverPolicy
    }

    title: Tr.t("nameserverPolicy")
    subtitle: Tr.t("nameserverPolicyDesc")
    delegate: OpenDelegate {
        blur: false
        page: Component {
            MapInputPage {
                title: Tr.t("nameserverPolicy")
                entries: root.policy.entries
                keyValidator: text => SettingsValidator.domainPatternError(text, Tr.t("key"))
                valueValidator: text => SettingsValidator.policyValueError(text, Tr.t("value"))
            }
        }
        onClosedWith: result => {
            if (result !== undefined) {
                root.policy.setEntries(result);
            }
        }
    }
}
