// Edits a map of texts (nameserver policy, hosts) in its order, given and
// handed back as [key, value] pairs.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

EntriesEditorPage {
    id: root

    property var entries: []

    keyed: true
    Component.onCompleted: root.model.entries = root.entries
}
