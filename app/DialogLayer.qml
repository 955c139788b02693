// The layer the root's dialogs open on, over the whole window: the root's
// own dialog, the update flow's messages, and the place where other hosts
// open their dialogs (the root learns it here). Each of the root's two
// dialogs is made when the root first shows one of its kind, then kept.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Item {
    id: root

    Component.onCompleted: Root.setDialogLayer(root)

    Loader {
        id: rootDialog

        property bool wanted: false

        anchors.fill: parent
        active: rootDialog.wanted
        source: "RootDialog.qml"
    }
    Binding {
        target: rootDialog
        property: "wanted"
        when: Root.dialogOpen && !Root.dialogForUpdate
        value: true
        restoreMode: Binding.RestoreNone
    }

    Loader {
        id: updateMessageDialog

        property bool wanted: false

        anchors.fill: parent
        active: updateMessageDialog.wanted
        source: "views/update/UpdateMessageDialog.qml"
    }
    Binding {
        target: updateMessageDialog
        property: "wanted"
        when: Root.dialogOpen && Root.dialogForUpdate
        value: true
        restoreMode: Binding.RestoreNone
    }
}
