// A row whose value is edited in an InputDialog; the dialog's text arrives
// through `submitted` (nothing when it is dismissed).
pragma ComponentBehavior: Bound

import QtQml
import Qel.Widgets

ListItemDelegate {
    property string title: ""
    property string value: ""
    property string suffixText: ""
    property var resetValue: undefined
    // A function from the text to an error message, or "" when valid.
    property var validator: null

    signal submitted(string result)

    kind: ListItemDelegate.Input
}
