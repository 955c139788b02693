// The system proxy card: its switch writes `systemProxy` of the network
// settings; the sheet shows the system proxy and bypass domain rows.
// Components here are made by other views (loaders, navigators, dialogs),
// so they stay unbound.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

QuickOptionCard {
    id: root

    label: Tr.t("systemProxy")
    icon: "shuffle"
    sheetTitle: Tr.t("systemProxy")
    checked: options.systemProxy
    onToggled: checked => options.systemProxy = checked
    rowsFile: Qt.resolvedUrl("SystemProxyOptionRows.qml")

    QuickOptionsModel {
        id: options
    }
}
