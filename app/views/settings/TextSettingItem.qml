// A text row over one typed setting: its subtitle is the value; a tap opens
// the input dialog, checked by `check` as the user types (besides refusing
// an empty text), and the entry goes to `submitted` as typed.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    required property string value
    // From the text to its message ("" when fine).
    property var check: null

    signal submitted(string value)

    width: parent ? parent.width : 0
    subtitle: root.value
    delegate: InputDelegate {
        title: root.title
        value: root.value
        validator: text => text.length === 0 ? Tr.t("emptyTip", [root.title])
                                              : (root.check === null ? "" : root.check(text))
        onSubmitted: result => root.submitted(result)
    }
}
