// The mark at the corner of a proxy card: the proxy the user pinned in a
// URLTest or Fallback group.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    objectName: "pinMark"
    width: mark.implicitWidth + 8
    height: width
    radius: width / 2
    color: Theme.secondaryContainer

    SelectIcon {
        id: mark
        anchors.centerIn: parent
    }
}
