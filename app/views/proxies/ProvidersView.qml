// The outside providers of the loaded configuration: proxy providers, then
// rule providers (a section without rows has no header), and in the bar the
// update of all of them.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

AdaptiveSheetScaffold {
    id: root

    objectName: "providersView"
    title: Tr.t("providers")
    actions: [
        ToolButton {
            objectName: "syncAll"
            contentItem: KitIcon {
                name: "sync"
                size: 24
                color: Theme.onSurfaceVariant
            }
            onClicked: providersModel.updateAll()
        }
    ]

    ProvidersModel {
        id: providersModel
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: providersModel
        section.property: "isProxy"
        section.delegate: ListHeader {
            required property string section
            width: list.width
            title: Tr.t(section === "true" ? "proxyProviders" : "ruleProviders")
        }
        delegate: ProviderItem {
            required property int index
            width: list.width
            onSyncRequested: providersModel.updateProvider(index)
            onUploadRequested: providersModel.sideLoad(index)
        }
    }
}
