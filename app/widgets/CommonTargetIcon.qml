// A square icon from `src`: the default icon when empty, the picture of
// Base64 data after "base64,", else a cached download of the address.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property string src: ""
    property real iconSize: 24
    readonly property string dataUrl: KitRules.base64ImageUrl(root.src)

    implicitWidth: root.iconSize
    implicitHeight: root.iconSize

    Component {
        id: defaultIcon
        KitIcon {
            name: "image"
            size: root.iconSize
            color: root.colors.onSurfaceVariant
        }
    }
    Loader {
        anchors.fill: parent
        active: root.src.length === 0
        sourceComponent: defaultIcon
    }
    Image {
        id: decoded
        anchors.fill: parent
        visible: root.dataUrl.length > 0 && status === Image.Ready
        source: root.dataUrl
        fillMode: Image.PreserveAspectFit
    }
    Loader {
        anchors.fill: parent
        active: root.dataUrl.length > 0 && decoded.status === Image.Error
        sourceComponent: defaultIcon
    }
    Loader {
        anchors.fill: parent
        active: root.src.length > 0 && root.dataUrl.length === 0
        sourceComponent: ImageCacheWidget {
            imageUrl: root.src
            fallback: defaultIcon
        }
    }
}
