// One row of the conversation, by its kind: a time label, a message, a
// pending message or the divider of an ended conversation, made by a loader.
// Qt 6.4 refuses loaders for bound components, so the file stays unbound;
// the linter accepts outside ids only in bound components, hence the
// `qmllint disable unqualified` on the lines that read them.

import QtQuick
import Qel

Item {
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

    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        width: root.width
        sourceComponent: root.kind === SupportTimelineModel.TimeLabel ? timeLabel
            : root.kind === SupportTimelineModel.SessionEnded ? divider
            : root.kind === SupportTimelineModel.Pending ? pending : message
    }

    Component {
        id: timeLabel
        SupportTimeLabel {
            width: root.width // qmllint disable unqualified
            timeText: root.timeText // qmllint disable unqualified
        }
    }
    Component {
        id: divider
        SupportSessionEndedDivider {
            width: root.width // qmllint disable unqualified
            timeText: root.timeText // qmllint disable unqualified
        }
    }
    Component {
        id: message
        SupportMessageBubble {
            width: root.width // qmllint disable unqualified
            messageKey: root.key // qmllint disable unqualified
            text: root.text // qmllint disable unqualified
            isMe: root.isMe // qmllint disable unqualified
            isSystem: root.isSystem // qmllint disable unqualified
            attachments: root.attachments // qmllint disable unqualified
            timeline: root.timeline // qmllint disable unqualified
            page: root.page // qmllint disable unqualified
        }
    }
    Component {
        id: pending
        SupportPendingBubble {
            width: root.width // qmllint disable unqualified
            localId: root.localId // qmllint disable unqualified
            text: root.text // qmllint disable unqualified
            previews: root.previews // qmllint disable unqualified
            pendingState: root.pendingState // qmllint disable unqualified
            timeline: root.timeline // qmllint disable unqualified
            page: root.page // qmllint disable unqualified
        }
    }
}
