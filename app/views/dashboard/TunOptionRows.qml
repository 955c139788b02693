// The rows of the TUN card's sheet: TUN, system DNS and stack.
// A file of its own, loaded when the sheet opens: the settings rows are not
// loaded with the dashboard.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Column {
    id: root

    TUNItem {
        width: root.width
    }
    AutoSetSystemDnsItem {
        width: root.width
    }
    TunStackItem {
        width: root.width
    }
}
