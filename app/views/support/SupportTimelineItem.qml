// One row of the conversation, by its kind: a time label, a message, a
// pending message or the divider of an ended conversation.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Loader {
    id: root

    required property string key
    required property int kind
    required property string text
    required property bool isMe
    required property bool isSystem
    required property string timeText
    required property var attachments
    required property var previews
    required property int pendingState
    required property string localId
    required property SupportTimelineModel timeline
    required property SupportChatPageModel page

    sourceComponent: root.kind === SupportTimelineModel.TimeLabel ? timeLabel
        : root.kind === SupportTimelineModel.SessionEnded ? divider
        : root.kind === SupportTimelineModel.Pending ? pending : message

    Component {
        id: timeLabel
        SupportTimeLabel {
            width: root.width
            timeText: root.timeText
        }
    }
    Component {
        id: divider
        SupportSessionEndedDivider {
            width: root.width
            timeText: root.timeText
        }
    }
    Component {
        id: message
        SupportMessageBubble {
            width: root.width
            messageKey: root.key
            text: root.text
            isMe: root.isMe
            isSystem: root.isSystem
            attachments: root.attachments
            timeline: root.timeline
            page: root.page
        }
    }
    Component {
        id: pending
        SupportPendingBubble {
            width: root.width
            localId: root.localId
            text: root.text
            previews: root.previews
            pendingState: root.pendingState
            timeline: root.timeline
            page: root.page
        }
    }
}
