// The DNS page: the DNS rows and, in the bar, the reset that puts the
// whole DNS section back to its defaults after a question (the override
// switch stays).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    function askReset() {
        Dialogs.showMessage(root, Tr.t("reset"), Tr.t("resetTip"), () => AppState.resetPatchDns());
    }

    title: "DNS"
    actions: [
        RoundButton {
            objectName: "dnsReset"
            flat: true
            padding: 4
            contentItem: KitIcon {
                name: "replay"
                color: Theme.onSurfaceVariant
            }
            ToolTip.visible: hovered
            ToolTip.text: Tr.t("reset")
            onClicked: root.askReset()
        }
    ]

    DnsListView {
        anchors.fill: parent
    }
}
