// A system message of the support chat: centred text only, at most 80 % of
// the width (its attachments are not shown).
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    required property string key
    required property string text
    required property real textWidth
    required property SupportTimelineModel timeline

    objectName: "support-msg-" + root.key.substring(2)
    implicitHeight: systemText.implicitHeight + 16

    SupportMessageText {
        id: systemText
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(root.textWidth, root.timeline.systemMaxWidth)
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        naturalWidth: root.textWidth
        font: Typography.bodySmall
        textColor: Theme.onSurfaceVariant
    }
}
