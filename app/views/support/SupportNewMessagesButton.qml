// The round button over the chat list that goes back to the newest
// message; made while replies arrived out of view.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

RoundButton {
    id: root

    required property SupportChatPageModel page

    contentItem: KitIcon {
        name: "arrow_downward"
        color: Theme.onSurface
    }
    ToolTip.text: Tr.t("supportNewMessages")
    ToolTip.visible: root.hovered
    onClicked: root.page.scrollToBottom()
}
