// One attachment inside a message bubble: an image tile that opens the
// viewer, a video card that opens the player, or a file card with Open and
// Save in its menu (disabled while a download runs).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    required property supportAttachment attachment
    required property SupportChatPageModel page

    readonly property SupportAttachmentViewModel model: SupportAttachmentViewModel {
        attachment: root.attachment
        page: root.page
    }

    objectName: "support-att-" + root.attachment.id
    // The width the bubble leaves.
    property real maxWidth: 280

    // A card is 200 to 280 px wide, as its name and size need; nothing is
    // wider than the bubble leaves.
    implicitWidth: Math.min(root.maxWidth, root.attachment.isImage ? root.model.thumbnailWidth
                                                                   : Math.min(280, Math.max(200, cardRow.implicitWidth + 24)))
    implicitHeight: root.attachment.isImage ? root.model.thumbnailHeight : 64

    Rectangle {
        id: tile
        anchors.fill: parent
        radius: 12
        color: Theme.surfaceContainerHighest
        clip: true

        Image {
            id: image
            objectName: "support-att-image"
            anchors.fill: parent
            visible: root.attachment.isImage
            source: root.model.imageSource
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        KitIcon {
            anchors.centerIn: parent
            visible: root.attachment.isImage && (root.model.imageFailed || image.status === Image.Error)
            name: "broken_image"
            size: 32
            color: Theme.onSurfaceVariant
        }

        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            visible: !root.attachment.isImage

            KitIcon {
                name: root.attachment.isVideo ? "play_circle" : "description"
                size: 32
                color: Theme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.model.title
                    // Cut in the middle again, so the extension stays.
                    elide: Text.ElideMiddle
                    font: Typography.bodyMedium
                    color: Theme.onSurface
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.model.subtitle
                    font: Typography.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
        }

        ProgressBar {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            visible: root.model.busy
            indeterminate: root.model.progress < 0
            value: Math.max(root.model.progress, 0)
        }

        MouseArea {
            objectName: "support-att-tap"
            anchors.fill: parent
            enabled: !root.model.busy
            onClicked: {
                if (root.attachment.isImage) {
                    root.model.openImage();
                } else if (root.attachment.isVideo) {
                    root.model.openVideo();
                } else {
                    fileMenu.popup();
                }
            }
        }
    }

    Menu {
        id: fileMenu
        objectName: "support-att-menu"
        MenuItem {
            objectName: "support-att-open"
            height: 48
            text: Tr.t("supportOpen")
            onTriggered: root.model.open()
        }
        MenuItem {
            objectName: "support-att-save"
            height: 48
            text: Tr.t("supportSave")
            onTriggered: root.model.save()
        }
    }
}
