// The TUN card: its switch writes `enable` of the patch's TUN settings;
// the sheet shows the TUN, system DNS and stack rows.
// Components here are made by other views (loaders, navigators, dialogs),
// so they stay unbound.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

QuickOptionCard {
    id: root

    label: Tr.t("tun")
    icon: "multiline_chart"
    sheetTitle: Tr.t("tun")
    checked: options.tun
    onToggled: checked => options.tun = checked
    rowsFile: Qt.resolvedUrl("TunOptionRows.qml")

    QuickOptionsModel {
        id: options
    }
}
