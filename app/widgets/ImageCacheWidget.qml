// A picture from the downloaded-file cache (key: its address), downloaded
// once when missing or stale; `fallback` shows while nothing is known or the
// file cannot be drawn (`ready` tells the same to a holder that draws its own
// stand-in). An address ending in ".svg" is drawn as SVG.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    required property string imageUrl
    property Component fallback: null
    readonly property bool ready: picture.status === Image.Ready

    CachedImage {
        id: cached
        url: root.imageUrl
    }
    Image {
        id: picture
        anchors.fill: parent
        visible: status === Image.Ready
        source: cached.file.length > 0 ? "file://" + cached.file : ""
        sourceSize.width: root.width * 2
        sourceSize.height: root.height * 2
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    Loader {
        anchors.fill: parent
        active: picture.status !== Image.Ready
        sourceComponent: root.fallback
    }
}
