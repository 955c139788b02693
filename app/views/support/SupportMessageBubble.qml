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
    required property bool isMe
    required property var attachments
    required property SupportTimelineModel timeline
    required property SupportChatPageModel page

    objectName: "support-msg-" + root.key.substring(2)
    implicitHeight: row.implicitHeight + 8

    // A row of the avatar (support's messages only, at the bubble's
    // bottom) and the bubble, 8 px apart; placed by hand, as a layout per
    // row costs more than the row's own drawing.
    Item {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: root.isMe ? undefined : parent.left
        anchors.right: root.isMe ? parent.right : undefined
        // The avatar and its 8 px gap, or nothing.
        readonly property real bubbleX: avatar.item ? avatar.width + 8 : 0

        implicitWidth: row.bubbleX + bubble.width
        implicitHeight: Math.max(avatar.height, bubble.height)
        width: row.implicitWidth
        height: row.implicitHeight

        Loader {
            id: avatar
            y: row.height - avatar.height
            active: !root.isMe
            visible: !root.isMe
            source: Qt.resolvedUrl("SupportAvatar.qml")
        }
        SupportBubbleBody {
            id: bubble
            x: row.bubbleX
            y: (row.height - bubble.height) / 2
            // Whole pixels, as a layout gives: the text stays on the
            // pixel grid.
            width: Math.ceil(bubble.implicitWidth)
            height: Math.ceil(bubble.implicitHeight)
            text: root.text
            attachments: root.attachments
            maxWidth: root.timeline.bubbleMaxWidth
            mine: root.isMe
            page: root.page
        }
    }
}
