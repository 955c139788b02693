// An empty-state picture: the asset in the scheme's colours on a star-shaped
// backdrop in the secondary container colour; an error icon when the
// picture cannot be read.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    required property int kind
    required property string asset

    implicitWidth: 200
    implicitHeight: 200

    StarShape {
        anchors.fill: parent
        kind: root.kind
        color: root.colors.secondaryContainer
    }
    ThemedSvg {
        id: picture
        anchors.fill: parent
        source: root.asset
        colors: root.colors
    }
    KitIcon {
        anchors.centerIn: parent
        visible: picture.failed
        name: "error"
        size: 48
        color: root.colors.error
    }
}
