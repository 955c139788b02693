// The port row: its subtitle is the mixed port; a tap opens the port dialog.
import QtQuick
import Qel
import Qel.Widgets

SettingRow {
    id: root

    readonly property var patch: AppState.patchClashConfig

    glyph: "adjust"
    title: Tr.t("port")
    subtitle: String(root.patch["mixed-port"])
    onTapped: Dialogs.showCommonDialog(root, portDialog, {})

    Component {
        id: portDialog
        PortDialog {}
    }
}
