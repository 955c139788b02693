// The frame of a dialog that shows the root's current dialog: it opens while
// the root shows a dialog of its kind (the update flow's messages, or the
// others) and closes when the root moves on. A close by Escape or the
// backdrop, allowed only when the dialog is dismissible, dismisses it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Dialog {
    id: root

    // Which of the root's dialogs this one shows.
    property bool forUpdate: false
    readonly property bool shown: Root.dialogOpen && Root.dialogForUpdate === root.forUpdate
    // A close that the root asked for is no dismissal.
    property bool _closedByRoot: false

    // Over the middle of the item it opens on.
    anchors.centerIn: parent
    modal: true
    dim: true
    // Escape reaches it while it is open.
    focus: true
    closePolicy: Root.dialogDismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    // The whole window dims under a dialog, in the scheme's scrim.
    Overlay.modal: Rectangle {
        color: Qt.alpha(Theme.scrim, KitRules.scrimOpacity)
    }
    title: root.shown ? Root.dialogTitle : ""
    // Flat under the software scene graph, as the kit's dialogs: the style's
    // raised layer draws only with a hardware one, and there would leave the
    // box partly see-through and keep two copies of the layer.
    Material.elevation: root.background && root.background.GraphicsInfo.api === GraphicsInfo.Software ? 0 : 24
    padding: 20

    Component.onCompleted: {
        if (root.shown) {
            root.open()
        }
    }
    onShownChanged: {
        if (root.shown) {
            root.open()
        } else if (root.visible) {
            root._closedByRoot = true
            root.close()
        }
    }
    onClosed: {
        const byRoot = root._closedByRoot
        root._closedByRoot = false
        if (!byRoot && root.shown) {
            Root.dismissDialog()
            // The next dialog of the same kind shows at once.
            if (root.shown) {
                root.open()
            }
        }
    }
}
