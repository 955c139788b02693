// The read-only editor that takes the place of a message's text while it
// can be selected (SupportMessageText): the same text, font and layout.
pragma ComponentBehavior: Bound

import QtQuick

TextEdit {
    id: root

    required property SupportMessageText host

    width: root.host.width
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    text: root.host.text
    font: root.host.font
    color: root.host.textColor
    horizontalAlignment: root.host.horizontalAlignment
}
