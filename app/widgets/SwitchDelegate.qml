// A row with a switch showing `value`; the switch and a tap on the row both
// report the negated value (the row keeps no state of its own).
pragma ComponentBehavior: Bound

import QtQml
import Qel.Widgets

ListItemDelegate {
    property bool value: false

    signal switched(bool value)

    kind: ListItemDelegate.Switch
}
