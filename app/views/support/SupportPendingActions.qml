// The menu of a message that failed to send: Retry and Delete. Made on the
// first press of its error button.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Menu {
    id: root

    required property SupportChatPageModel page
    required property string localId

    objectName: "support-pending-actions"

    MenuItem {
        objectName: "support-pending-retry"
        text: Tr.t("supportRetry")
        onTriggered: root.page.retry(root.localId)
    }
    MenuItem {
        objectName: "support-pending-delete"
        text: Tr.t("supportDelete")
        onTriggered: root.page.discard(root.localId)
    }
}
