// The icon of a navigation entry; the account entry carries the support
// center's unread badge over it.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    required property string icon
    required property int page
    property color color: Theme.onSurfaceVariant
    property real size: 24

    implicitWidth: root.size
    implicitHeight: root.size

    // The entries' icons by the names the page list gives.
    readonly property var _glyphs: ({
        "article": "description",
        "currency_yuan_rounded": "monetization_on",
        "settings_rounded": "settings",
    })

    KitIcon {
        anchors.centerIn: parent
        name: root._glyphs[root.icon] === undefined ? root.icon : root._glyphs[root.icon]
        size: root.size
        color: root.color
    }
    SupportUnreadBadge {
        anchors.right: parent.right
        anchors.top: parent.top
        shown: root.page === Page.UserInfo
    }
}
