// Picks a colour for the colour grid, starting from the current primary
// colour; Confirm closes with it made opaque, Cancel with nothing.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    property color color: "black"

    title: Tr.t("palette")

    PrimaryColorList {
        id: formats
    }

    Item {
        width: parent.width
        height: 8
    }
    ColorPalette {
        id: palette
        objectName: "palette"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 250
        height: 250
        color: root.color
        onColorChanged: root.color = palette.color
    }
    Item {
        width: parent.width
        height: 24
    }
    PrimaryColorBox {
        anchors.horizontalCenter: parent.horizontalCenter
        width: preview.implicitWidth
        height: preview.implicitHeight
        primaryColor: root.color
        hasPrimaryColor: true

        FilledButton {
            id: preview
            objectName: "preview"
            text: formats.hexText(root.color)
            Material.accent: root.color
        }
    }

    actions: [
        TextButton {
            objectName: "cancel"
            text: Tr.t("cancel")
            onClicked: root.finish(undefined)
        },
        TextButton {
            objectName: "confirm"
            text: Tr.t("confirm")
            onClicked: root.finish(Qt.rgba(root.color.r, root.color.g, root.color.b, 1))
        }
    ]
}
