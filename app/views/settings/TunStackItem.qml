// The TUN stack row: its subtitle is the stack's name; a tap opens the
// choice of stacks.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    title: Tr.t("stackMode")
    subtitle: rows.tunStack
    delegate: OptionsDelegate {
        title: Tr.t("stackMode")
        options: rows.tunStacks
        value: rows.tunStack
        onChosen: result => rows.setTunStack(result)
    }

    NetworkRowsModel {
        id: rows
    }
}
