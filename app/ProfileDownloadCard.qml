// The card of a profile being downloaded as the user adds it: a heading,
// a bar of the part received (endless while the server announced no size)
// and the bytes received of the size announced. Made the first time a
// profile downloads, in either layout.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Pane {
    id: root

    Material.elevation: 4
    Material.background: Root.theme.surfaceContainerHigh
    padding: 16

    Column {
        width: parent.width
        spacing: 8

        Label {
            textFormat: Text.PlainText
            objectName: "profileDownloadTitle"
            width: parent.width
            text: (Root.l10n.localeName, Root.l10n.tr("downloadingProfile"))
            color: Root.theme.onSurface
            font.pixelSize: 14
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        ProgressBar {
            objectName: "profileDownloadBar"
            width: parent.width
            indeterminate: Root.profileDownloadFraction < 0
            value: Math.max(0, Root.profileDownloadFraction)
            Material.accent: Root.theme.primary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "profileDownloadSizes"
            width: parent.width
            text: Root.profileDownloadText
            color: Root.theme.onSurfaceVariant
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
