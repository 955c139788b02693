// The layer the root's dialogs open on, over the whole window: the root's
// own dialog, the update flow's messages, and the place where other hosts
// open their dialogs (the root learns it here).
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Item {
    id: root

    Component.onCompleted: Root.setDialogLayer(root)

    RootDialog {
        objectName: "rootDialog"
        anchors.centerIn: parent
    }
    UpdateMessageDialog {
        objectName: "updateMessageDialog"
        anchors.centerIn: parent
    }
}
