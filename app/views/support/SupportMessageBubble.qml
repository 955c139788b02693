// A sent or received message of the support chat: the user's own at the
// right, support's at the left under an avatar. System messages have a
// row of their own (SupportSystemMessage).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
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

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: root.isMe ? undefined : parent.left
        anchors.right: root.isMe ? parent.right : undefined
        spacing: 8

        // Only support's messages have one.
        Loader {
            Layout.alignment: Qt.AlignBottom
            active: !root.isMe
            visible: !root.isMe
            source: Qt.resolvedUrl("SupportAvatar.qml")
        }
        SupportBubbleBody {
            text: root.text
            attachments: root.attachments
            maxWidth: root.timeline.bubbleMaxWidth
            mine: root.isMe
            page: root.page
        }
    }
}
