// The body of a bubble: the text, the attachments 8 px below it (no gap
// without text); at most `maxWidth` wide and shrunk
// to its content. The user's own bubbles have a small bottom right corner.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property string text
    // The text's width unwrapped (the timeline's `textWidth`).
    required property real textWidth
    required property var attachments
    required property real maxWidth
    required property bool mine
    required property SupportChatPageModel page

    objectName: "support-bubble"
    implicitWidth: Math.min(Math.max(messageText.visible ? root.textWidth : 0,
                                      attachmentRow.visible ? attachmentRow.implicitWidth : 0) + 24, root.maxWidth)
    // The text's and the attachments' heights, 8 px apart where both show.
    implicitHeight: (messageText.visible ? messageText.height : 0)
                    + (messageText.visible && attachmentRow.visible ? 8 : 0)
                    + (attachmentRow.visible ? attachmentRow.height : 0) + 16
    radius: 18
    color: root.mine ? Theme.primaryContainer : Theme.surfaceContainerHigh

    // The one small corner: bottom right for the user's own, else bottom
    // left.
    Rectangle {
        x: root.mine ? root.width - 18 : 0
        y: root.height - 18
        width: 18
        height: 18
        color: root.color
        radius: 4
    }

    // The text over the attachments, 8 px apart where both show, each at
    // most `maxWidth` less the padding; placed by hand, as a positioner
    // per row costs more than the row's own drawing.
    SupportMessageText {
        id: messageText
        x: 12
        y: 8
        width: root.width - 24
        visible: root.text.length > 0
        text: root.text
        naturalWidth: root.textWidth
        font: Typography.bodyMedium
        textColor: root.mine ? Theme.onPrimaryContainer : Theme.onSurface
    }
    Loader {
        id: attachmentRow
        x: 12
        y: messageText.visible ? messageText.y + messageText.height + 8 : 8
        width: root.width - 24
        active: root.attachments.length > 0
        visible: attachmentRow.active
        // The file is read for a message with attachments only.
        onActiveChanged: root._loadAttachments()
        Component.onCompleted: root._loadAttachments()
    }

    function _loadAttachments() {
        if (attachmentRow.active && attachmentRow.status === Loader.Null) {
            attachmentRow.setSource(Qt.resolvedUrl("SupportAttachmentRow.qml"), { body: root });
        }
    }
}
