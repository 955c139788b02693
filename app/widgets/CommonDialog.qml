// The frame of every dialog: a title, a scrolling content box at most 300
// wide and 500 high (40 less than the window), and action buttons. A dialog
// ends with finish(result), which reports `done`; dismissed (a tap outside
// or Escape) it reports nothing. It takes the keyboard when it opens, for
// its `focusItem` when it has one.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qel.Widgets

Dialog {
    id: root

    property var colors: Theme
    default property alias content: body.data
    // The action buttons, in order, at the bottom right.
    property list<Item> actions
    readonly property size bounds: KitRules.dialogBounds(Overlay.overlay ? Overlay.overlay.width : 0,
                                                         Overlay.overlay ? Overlay.overlay.height : 0)
    // The field that has the keyboard when the dialog opens; without one
    // the dialog itself has it (Escape dismisses it either way).
    property Item focusItem: null
    property bool _finished: false

    signal done(var result)

    function finish(result) {
        if (root._finished) {
            return;
        }
        root._finished = true;
        root.done(result);
        root.close();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The whole window dims under a dialog, in the scheme's scrim.
    Overlay.modal: Rectangle {
        color: Qt.alpha(Theme.scrim, KitRules.scrimOpacity)
    }
    Material.background: root.colors.surfaceContainerHigh
    Material.foreground: root.colors.onSurface
    Material.accent: root.colors.primary
    // The style raises a dialog on a layer whose shadow only a hardware
    // scene graph draws; the software one leaves part of the box see-through
    // and keeps two copies of the layer, each larger than the box. There the
    // box stands flat.
    Material.elevation: root.background && root.background.GraphicsInfo.api === GraphicsInfo.Software ? 0 : 24
    onClosed: root.destroy()
    focus: true
    // Before the opening transition, so that nothing typed during it is lost.
    onAboutToShow: root._takeKeyboard()
    onOpened: root._takeKeyboard()

    function _takeKeyboard() {
        if (root.focusItem !== null && !root.focusItem.activeFocus) {
            root.focusItem.forceActiveFocus();
        }
    }

    // The style's own scale and fade, timed by the kit's motion factor.
    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.9; to: 1.0; easing.type: Easing.OutQuint; duration: 220 * KitRules.motion }
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutCubic; duration: 150 * KitRules.motion }
    }
    exit: Transition {
        NumberAnimation { property: "scale"; from: 1.0; to: 0.9; easing.type: Easing.OutQuint; duration: 220 * KitRules.motion }
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; easing.type: Easing.OutCubic; duration: 150 * KitRules.motion }
    }

    // Sized here, not from the content, so rows laid out at the dialog's
    // width make no loop.
    implicitWidth: root.bounds.width + root.leftPadding + root.rightPadding
    implicitHeight: root.implicitHeaderHeight + root.implicitFooterHeight + root.topPadding + root.bottomPadding
                    + Math.min(body.implicitHeight, root.bounds.height)

    // Deferring the content only pays when a style replaces it; none does.
    contentItem: Flickable { // qmllint disable deferred-property-id
        contentWidth: width
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            width: parent.width
        }
    }

    // The style's title, as plain text: a title may come from the panel (a
    // gift card's name).
    header: Label {
        text: root.title
        textFormat: Text.PlainText
        visible: root.title !== ""
        elide: Label.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
    }

    // Actions that do not fit on one line wrap onto another.
    footer: Flow {
        layoutDirection: Qt.RightToLeft
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 8
        spacing: 4
        visible: root.actions.length > 0
        children: Array.from(root.actions).reverse()
    }
}
