// A row whose value is chosen in an OptionsDialog; the choice arrives
// through `chosen` (nothing when the dialog is dismissed).
pragma ComponentBehavior: Bound

import QtQml
import Qel.Widgets

ListItemDelegate {
    property string title: ""
    property var options: []
    property var value
    // A function from an option to its text.
    property var textBuilder: option => String(option)

    signal chosen(var result)

    kind: ListItemDelegate.Options
}
