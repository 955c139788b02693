// The port row: its subtitle is the mixed port; a tap opens the port dialog.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

SettingRow {
    id: root

    required property int port

    glyph: "adjust"
    title: Tr.t("port")
    subtitle: String(root.port)
    onTapped: Dialogs.showCommonDialog(root, portDialog, {})

    Component {
        id: portDialog
        PortDialog {}
    }
}
