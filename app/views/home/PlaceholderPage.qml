// A page whose screen comes later: its title and an empty view.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonScaffold {
    id: root

    // The page label's name, the key of its title.
    required property string label

    title: Tr.t(root.label)

    NullStatus {
        anchors.fill: parent
        label: Tr.t(root.label)
    }
}
