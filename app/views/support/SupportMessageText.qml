// A message's text, selectable with the mouse. It is drawn as plain text;
// while the pointer is over it, and from a first press on it, a read-only
// editor of the same layout takes its place for selecting and copying. The
// editor goes again once it has neither the pointer, the focus nor a
// selection. The size is always the plain text's, so nothing moves.
pragma ComponentBehavior: Bound

import QtQuick

Text {
    id: root

    required text
    required font
    // The text's colour; `color` itself turns transparent while the editor
    // draws the text in its place.
    required property color textColor

    // The editor while the text can be selected, else null.
    readonly property TextEdit editor: root._editor
    property TextEdit _editor: null
    readonly property bool _wanted: hover.hovered || firstPress.pressed
                                    || (root.editor !== null
                                        && (root.editor.activeFocus || root.editor.selectedText.length > 0))

    // The widest line's width unwrapped, in whole pixels, as the timeline
    // measured it (once per text): the row is laid out to it before the
    // text is laid out, so the text is laid out once. (Text itself reports
    // more than the editor does for wrapped text of several lines.)
    required property real naturalWidth

    objectName: "support-msg-text"
    textFormat: Text.PlainText
    color: root._editor !== null ? "transparent" : root.textColor
    // Wrapped only where its lines are wider than the width it has:
    // elsewhere the unwrapped lines are the same.
    wrapMode: root.width > 0 && root.naturalWidth > root.width ? Text.Wrap : Text.NoWrap

    function _open() {
        if (root._editor === null) {
            // Made the first time a row's text is wanted; the engine keeps
            // the compiled file for every later one.
            const editor = Qt.createComponent("SupportMessageEditor.qml");
            root._editor = editor.createObject(root, { host: root }) as TextEdit;
        }
    }

    function _sync() {
        if (root._wanted) {
            root._open();
        } else if (root._editor !== null) {
            const editor = root._editor;
            root._editor = null;
            editor.visible = false;
            editor.destroy();
        }
    }

    // After the change, not inside the signals that made it: the editor
    // may be what sent them. One deferred call for all rows, no timer each.
    // Qt.callLater is a method; qmllint 6.4 reads it as a property.
    on_WantedChanged: Qt.callLater(root._sync) // qmllint disable type

    HoverHandler {
        id: hover
        cursorShape: Qt.IBeamCursor
    }

    // A press that came without hovering first (touch, a window that had
    // no pointer): the editor comes at once and takes the press as its own
    // would, a cursor and a selection dragged from there.
    MouseArea {
        id: firstPress
        anchors.fill: parent
        onPressed: mouse => {
            root._open();
            const editor = root.editor;
            editor.forceActiveFocus(Qt.MouseFocusReason);
            editor.cursorPosition = editor.positionAt(mouse.x, mouse.y);
        }
        onPositionChanged: mouse => {
            root.editor.moveCursorSelection(root.editor.positionAt(mouse.x, mouse.y), TextEdit.SelectCharacters);
        }
    }
}
