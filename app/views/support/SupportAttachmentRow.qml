// The attachments of a bubble, in rows that wrap with 8 px gaps; made
// only for a message that has attachments.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Flow {
    id: root

    required property SupportBubbleBody body

    spacing: 8
    Repeater {
        model: root.body.attachments
        delegate: SupportAttachmentView {
            required property var modelData
            attachment: modelData
            page: root.body.page
            maxWidth: root.body.maxWidth - 24
        }
    }
}
