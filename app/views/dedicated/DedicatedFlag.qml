// The flag of a country code, three quarters as high as it is wide, or a
// globe on the highest surface colour where no flag is drawn; clipped to
// rounded corners and outlined by a thin line.
pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Qel
import Qel.Widgets

Item {
    id: root

    // A text, or null for none.
    property var countryCode: null
    property real flagWidth: 22
    readonly property bool hasFlag: asset.hasFlag

    implicitWidth: root.flagWidth
    implicitHeight: root.flagWidth * 0.75

    DedicatedFlagAsset {
        id: asset
        countryCode: root.countryCode
    }

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: 4
        visible: false
    }
    Item {
        id: face
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: mask
        }

        Image {
            objectName: "flagImage"
            anchors.fill: parent
            visible: asset.hasFlag
            source: asset.source
            sourceSize.width: Math.ceil(root.width * 2)
            sourceSize.height: Math.ceil(root.height * 2)
            fillMode: Image.Stretch
            smooth: true
        }
        Rectangle {
            objectName: "flagGlobe"
            anchors.fill: parent
            visible: !asset.hasFlag
            color: Theme.surfaceContainerHighest

            KitIcon {
                anchors.centerIn: parent
                name: "public"
                size: root.height * 0.8
                color: Theme.onSurfaceVariant
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: Theme.outlineVariant
    }
}
