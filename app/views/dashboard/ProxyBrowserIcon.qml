// The logo of a browser the dashboard can open through the proxy, 20 by 20.
pragma ComponentBehavior: Bound

import QtQuick

Image {
    id: root

    required property bool isEdge

    width: 20
    height: 20
    sourceSize.width: 40
    sourceSize.height: 40
    // Read once it shows: while no browser is known the logo is never drawn.
    source: !root.visible ? "" : root.isEdge ? "assets/browser_edge.svg" : "assets/browser_chrome.svg"
}
