// The gallery window: a list of pages on the left (a menu on narrow
// windows) and the chosen page, drawn from the kit's live scheme.

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

ApplicationWindow {
    id: root

    required property string page
    required property bool dark

    readonly property var pages: [
        { name: "cards", file: "PageCards.qml" },
        { name: "lists", file: "PageLists.qml" },
        { name: "dialogs", file: "PageDialogs.qml" },
        { name: "sheets", file: "PageSheets.qml" },
        { name: "charts", file: "PageCharts.qml" },
        { name: "editors", file: "PageEditors.qml" },
        { name: "controls", file: "PageControls.qml" },
        { name: "effects", file: "PageEffects.qml" },
    ]
    readonly property int pageIndex: Math.max(0, pages.findIndex(entry => entry.name === root.page))

    visible: true
    title: "Qel view kit: " + root.page
    color: Theme.surface

    Material.theme: root.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    header: ToolBar {
        Material.background: Theme.surfaceContainer
        Label {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: root.pages[root.pageIndex].name + (root.dark ? " · dark" : " · light") + " · " + root.width
            font: Typography.titleMedium
            color: Theme.onSurface
        }
    }

    Loader {
        anchors.fill: parent
        source: root.pages[root.pageIndex].file
    }
}
