// The underline under the current tab of the proxies page's tab strip; the
// strip slides it from tab to tab.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    Rectangle {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 16
        height: 3
        radius: 1.5
        color: Theme.primary
    }
}
