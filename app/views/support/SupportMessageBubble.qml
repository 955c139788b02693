// A sent or received message of the support chat: the user's own at the
// right, support's at the left under an avatar, a system message as
// centred text only (its attachments are not shown).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    required property string key
    required property string text
    required property bool isMe
    required property bool isSystem
    required property var attachments
    required property SupportTimelineModel timeline
    required property SupportChatPageModel page

    objectName: "support-msg-" + root.key.substring(2)
    implicitHeight: root.isSystem ? systemText.implicitHeight + 16 : row.implicitHeight + 8

    TextEdit {
        id: systemText
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        visible: root.isSystem
        width: Math.min(implicitWidth, root.timeline.systemMaxWidth)
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        horizontalAlignment: TextEdit.AlignHCenter
        text: root.text
        font: Typography.bodySmall
        color: Theme.onSurfaceVariant
    }

    RowLayout {
        id: row
        visible: !root.isSystem
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: root.isMe ? undefined : parent.left
        anchors.right: root.isMe ? parent.right : undefined
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignBottom
            visible: !root.isMe
            implicitWidth: 32
            implicitHeight: 32
            radius: 16
            color: Theme.secondaryContainer
            KitIcon {
                anchors.centerIn: parent
                name: "support_agent"
                size: 18
                color: Theme.onSecondaryContainer
            }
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
