// The busy card of the mobile layout: the loading text beside a spinner that
// turns while the card shows. Made the first time the card slides in.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel

Pane {
    id: root

    Material.elevation: 4
    Material.background: Root.theme.surfaceContainerHigh
    padding: 12

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Label {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: (Root.l10n.localeName, Root.l10n.tr("loading"))
            color: Root.theme.onSurface
        }
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            running: root.visible
        }
    }
}
