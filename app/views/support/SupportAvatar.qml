// Support's avatar beside its messages: a circle with the agent icon.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    implicitWidth: 32
    implicitHeight: 32
    radius: 16
    color: Theme.secondaryContainer
    KitIcon {
        anchors.centerIn: parent
        name: "support_agent"
        size: 18
        color: Theme.onSecondaryContainer
    }
}
