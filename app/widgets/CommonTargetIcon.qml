// A square icon from `src`: the default icon when empty, the picture of
// Base64 data after "base64,", else a cached download of the address. The
// default icon also stands in while no picture can be drawn (still loading,
// or a file that does not decode).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property string src: ""
    property real iconSize: 24
    readonly property string dataUrl: KitRules.base64ImageUrl(root.src)
    // Whether the cached download is drawn (set by the cache below).
    property bool cachedReady: false

    implicitWidth: root.iconSize
    implicitHeight: root.iconSize

    KitIcon {
        objectName: "defaultIcon"
        anchors.fill: parent
        visible: !decoded.visible && !(cache.count > 0 && root.cachedReady)
        name: "image"
        size: root.iconSize
        color: root.colors.onSurfaceVariant
    }
    Image {
        id: decoded
        objectName: "decodedPicture"
        anchors.fill: parent
        visible: root.dataUrl.length > 0 && status === Image.Ready
        source: root.dataUrl
        fillMode: Image.PreserveAspectFit
    }
    // Made anew for each address to download (a Loader would not take a
    // component of this file).
    Repeater {
        id: cache
        model: root.src.length > 0 && root.dataUrl.length === 0 ? [root.src] : []
        delegate: ImageCacheWidget {
            required property string modelData
            anchors.fill: parent
            imageUrl: modelData
            onReadyChanged: root.cachedReady = ready
            Component.onCompleted: root.cachedReady = ready
        }
    }
}
