// The support center's unread dot over an icon (the account entry, the
// online-support entry): 8 px in the error colour while support has written
// since the user last looked at the chat.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Rectangle {
    id: root

    readonly property SupportUnreadState state: SupportUnreadState {}
    // Whether the icon it sits on takes a badge at all; the dot still shows
    // only while support has unread replies.
    property bool shown: true

    objectName: "support-unread-dot"
    implicitWidth: 8
    implicitHeight: 8
    radius: 4
    color: Theme.error
    visible: root.shown && root.state.unread
}
