// A page of the shell outside the mobile view: the entry's page in a
// navigator of its own, so routes pushed from it stay beside the rail.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

FocusScope {
    id: root

    required property string label
    required property string builder
    readonly property Navigator navigator: navigator

    Navigator {
        id: navigator
        objectName: "navigator_" + root.label
        anchors.fill: parent
        initialItem: HomePages.componentFor(root.builder)
    }
}
