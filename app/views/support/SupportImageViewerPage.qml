// An image of the support chat, full page on black: fitted whole, zoomed
// by pinch or wheel (0.8× to 2.5×) and panned by dragging; Save in the bar.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The route's arguments (empty when pushed without them).
    property url file
    property string name

    readonly property SupportImageViewerModel model: SupportImageViewerModel {
        context: root.context
        file: root.file
        name: root.name
    }

    objectName: "SupportImageViewerPage"
    title: root.name
    color: "black"
    // The bar on black, its title and icons white; the message bar as
    // everywhere.
    colors: ({
            surface: "black",
            onSurface: "white",
            onSurfaceVariant: "white",
            isDark: true,
            error: Theme.error,
            onError: Theme.onError,
            inverseSurface: Theme.inverseSurface,
            inverseOnSurface: Theme.inverseOnSurface
        })
    actions: [
        ToolButton {
            objectName: "support-viewer-save"
            contentItem: KitIcon {
                name: "download"
                color: "white"
            }
            ToolTip.text: Tr.t("supportSave")
            ToolTip.visible: hovered
            onClicked: root.model.save()
        },
        ToolButton {
            objectName: "support-viewer-share"
            contentItem: KitIcon {
                name: "share"
                color: "white"
            }
            ToolTip.text: Tr.t("supportShare")
            ToolTip.visible: hovered
            onClicked: root.model.share()
        }
    ]

    Item {
        anchors.fill: parent
        clip: true

        Image {
            id: image
            objectName: "support-viewer-image"
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            source: root.file
            fillMode: Image.PreserveAspectFit
            asynchronous: true

            PinchHandler {
                minimumScale: 0.8
                maximumScale: 2.5
            }
            DragHandler {}
            WheelHandler {
                target: null
                onWheel: event => {
                    image.scale = Math.max(0.8, Math.min(2.5, image.scale * (event.angleDelta.y > 0 ? 1.1 : 1 / 1.1)));
                }
            }
        }
        KitIcon {
            anchors.centerIn: parent
            visible: image.status === Image.Error
            name: "broken_image"
            size: 48
            color: "white"
        }
    }
}
