// The download's progress dialog: the release's version label, a bar (the
// received share, or running while the size is unknown or the package is
// verified) and a status line, with one Cancel that only asks the download
// to stop. Escape and the backdrop do nothing; the host closes the dialog
// once the download reached its end.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    required property UpdateProgressModel model

    objectName: "updateProgressDialog"
    title: Tr.t("downloadingUpdate")
    closePolicy: Popup.NoAutoClose

    Text {
        textFormat: Text.PlainText
        objectName: "versionLabel"
        width: parent.width
        text: root.model.versionLabel
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurface
    }
    Item {
        width: 1
        height: 16
    }
    ProgressBar {
        id: bar
        objectName: "progressBar"

        width: parent.width
        from: 0
        to: 1
        value: root.model.progress
        indeterminate: root.model.indeterminate
        Material.accent: root.colors.primary
        background: Rectangle {
            implicitHeight: 4
            radius: 4
            color: Qt.alpha(root.colors.primary, 38 / 255)
        }
    }
    Item {
        width: 1
        height: 8
    }
    Text {
        textFormat: Text.PlainText
        objectName: "statusLine"
        width: parent.width
        text: root.model.statusText
        elide: Text.ElideRight
        font: Typography.labelSmall
        color: root.colors.onSurfaceVariant
    }

    actions: [
        TextButton {
            objectName: "cancel"
            text: Tr.t("cancel")
            onClicked: root.model.cancel()
        }
    ]
}
