// The advanced configuration page: four rows opening the network settings,
// the DNS settings (whose page offers the DNS reset), the added rules and
// the override scripts.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    title: Tr.t("advancedConfig")

    SettingsList {
        anchors.fill: parent

        SettingRow {
            objectName: "networkRow"
            width: parent.width
            glyph: "vpn_key"
            title: Tr.t("network")
            subtitle: Tr.t("networkDesc")
            delegate: OpenDelegate {
                page: Component {
                    NetworkPage {}
                }
            }
        }
        SettingRow {
            objectName: "dnsRow"
            width: parent.width
            glyph: "dns"
            title: "DNS"
            subtitle: Tr.t("dnsDesc")
            delegate: OpenDelegate {
                page: Component {
                    DnsPage {}
                }
            }
        }
        SettingRow {
            objectName: "addedRulesRow"
            width: parent.width
            glyph: "library_books"
            title: Tr.t("addedRules")
            subtitle: Tr.t("controlGlobalAddedRules")
            delegate: OpenDelegate {
                page: Component {
                    AddedRulesView {}
                }
            }
        }
        SettingRow {
            objectName: "scriptRow"
            width: parent.width
            glyph: "rocket"
            title: Tr.t("script")
            subtitle: Tr.t("overrideScript")
            delegate: OpenDelegate {
                page: Component {
                    ScriptsView {}
                }
            }
        }
    }
}
