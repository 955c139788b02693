// Edits a list of texts (DNS servers, filters, bypass domains); leaving the
// page hands the list back.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

EntriesEditorPage {
    id: root

    property list<string> items

    keyed: false
    Component.onCompleted: root.model.values = root.items
}
