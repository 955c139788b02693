// A list row over one typed setting: opens the list editor; the list it
// hands back goes whole, in its order, to `submitted`. `check` refuses a
// bad entry.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    // A string list. Typed `var`: the 6.4 linter takes a C++ string list
    // for another type than list<string>.
    required property var items
    property var check: null

    signal submitted(var items)

    width: parent ? parent.width : 0
    delegate: OpenDelegate {
        blur: false
        page: Component {
            ListInputPage {
                title: root.title
                items: root.items
                valueValidator: root.check
            }
        }
        onClosedWith: result => {
            if (result !== undefined) {
                root.submitted(Array.from(result));
            }
        }
    }
}
