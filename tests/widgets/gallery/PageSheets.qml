// A scaffold page in a navigator with a sheet open: a side sheet on wide
// windows, a bottom sheet on mobile ones.

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Navigator {
    id: root

    initialItem: CommonScaffold {
        title: "Proxies"
        searchable: true
        actions: [
            KitIcon { name: "tune"; size: 24; color: Theme.onSurfaceVariant }
        ]
        ColumnLayout {
            anchors.fill: parent
            Repeater {
                model: 6
                delegate: ListItem {
                    required property int index
                    Layout.fillWidth: true
                    title: "Proxy group " + (index + 1)
                    subtitle: "Selector · 12 proxies"
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: sheet
        AdaptiveSheetScaffold {
            title: "Providers"
            ColumnLayout {
                width: parent.width
                Repeater {
                    model: ["Rule provider A", "Rule provider B", "Proxy provider"]
                    delegate: ListItem {
                        required property string modelData
                        Layout.fillWidth: true
                        title: modelData
                        subtitle: "Updated 3 minutes ago"
                    }
                }
                SubscriptionInfoView {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    upload: 1.5e9
                    download: 6.2e9
                    total: 5e10
                }
            }
        }
    }

    Timer {
        interval: 50
        running: true
        onTriggered: root.showSheet(sheet, {}, false)
    }
}
