// A row with a radio button for `value`, selected when it equals
// `groupValue`; a tap reports `tapped`, and activating the selected radio
// button reports `toggledOff`.
pragma ComponentBehavior: Bound

import QtQml
import Qel.Widgets

ListItemDelegate {
    property var value
    property var groupValue

    signal tapped()
    signal toggledOff()

    kind: ListItemDelegate.Radio
}
