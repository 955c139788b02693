// The logo of a browser the dashboard can open through the proxy, 20 by 20.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Image {
    id: root

    required property bool isEdge

    width: 20
    height: 20
    sourceSize: Qt.size(40, 40)
    source: root.isEdge ? "assets/browser_edge.svg" : "assets/browser_chrome.svg"
}
