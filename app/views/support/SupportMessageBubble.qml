// A sent or received message of the support chat: the user's own at the
// right, support's at the left under an avatar. System messages have a
// row of their own (SupportSystemMessage).
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Item {
    id: root

    required property string key
    required property string text
    required property real textWidth
    required property bool isMe
    required property var attachments
    required property SupportTimelineModel timeline
    required property SupportChatPageModel page

    objectName: "support-msg-" + root.key.substring(2)
    implicitHeight: root._rowHeight + 8

    // The avatar (support's messages only, at the bubble's bottom) and the
    // bubble, 8 px apart, in a row centred in the 8 px taller message;
    // placed by hand, as a layout or an item per row costs more than the
    // row's own drawing.
    readonly property real _rowHeight: Math.max(root.isMe ? 0 : avatar.height, bubble.height)

    // Made here rather than through a loader, which costs more than the
    // item itself.
    SupportAvatar {
        id: avatar
        y: 4 + root._rowHeight - avatar.height
        visible: !root.isMe
    }
    SupportBubbleBody {
        id: bubble
        // At the right for the user's own, else after the avatar and its
        // 8 px gap.
        x: root.isMe ? root.width - bubble.width : avatar.width + 8
        y: 4 + (root._rowHeight - bubble.height) / 2
        // Whole pixels, as a layout gives: the text stays on the pixel
        // grid.
        width: Math.ceil(bubble.implicitWidth)
        height: Math.ceil(bubble.implicitHeight)
        text: root.text
        textWidth: root.textWidth
        attachments: root.attachments
        maxWidth: root.timeline.bubbleMaxWidth
        mine: root.isMe
        page: root.page
    }
}
