// The chat header's menu: ending the conversation. Made on the first press
// of its button.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Menu {
    id: root

    required property SupportChatPageModel page

    MenuItem {
        objectName: "support-menu-end-item"
        height: 48
        text: Tr.t("supportEndSession")
        onTriggered: root.page.confirmEndSession()
    }
}
