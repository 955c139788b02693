// The draft attachments above the input: 64 px tiles with a ring while
// uploading, a refresh veil while failed (tap to retry) and a remove
// button in every state.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

ListView {
    id: root

    required property SupportChatPageModel page

    objectName: "support-draft-strip"
    implicitHeight: 72
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    model: root.page.drafts

    delegate: Rectangle {
        id: tile

        required property supportDraft draft
        required property string localId

        objectName: "support-draft-" + tile.localId
        y: 4
        width: 64
        height: 64
        radius: 12
        clip: true
        color: Theme.surfaceContainerHighest

        Image {
            anchors.fill: parent
            visible: tile.draft.isImage
            source: tile.draft.isImage ? tile.draft.source : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Column {
            anchors.centerIn: parent
            visible: !tile.draft.isImage
            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: tile.draft.isVideo ? "movie" : "description"
                color: Theme.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                width: 56
                visible: !tile.draft.isVideo && tile.draft.extension.length > 0
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: tile.draft.extension
                font: Typography.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: tile.draft.uploading
            color: Qt.rgba(Theme.scrim.r, Theme.scrim.g, Theme.scrim.b, 64 / 255)
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: tile.draft.uploading
            }
        }
        Rectangle {
            objectName: "support-draft-retry-" + tile.localId
            anchors.fill: parent
            visible: tile.draft.failed
            color: Qt.rgba(Theme.errorContainer.r, Theme.errorContainer.g, Theme.errorContainer.b, 200 / 255)
            KitIcon {
                anchors.centerIn: parent
                name: "refresh"
                color: Theme.onErrorContainer
            }
            TapHandler {
                onTapped: root.page.retryDraft(tile.localId)
            }
        }
        Rectangle {
            objectName: "support-draft-remove-" + tile.localId
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 2
            width: 20
            height: 20
            radius: 10
            color: Qt.rgba(Theme.inverseSurface.r, Theme.inverseSurface.g, Theme.inverseSurface.b, 180 / 255)
            KitIcon {
                anchors.centerIn: parent
                name: "close"
                size: 14
                color: Theme.inverseOnSurface
            }
            TapHandler {
                onTapped: root.page.removeDraft(tile.localId)
            }
        }
    }
}
