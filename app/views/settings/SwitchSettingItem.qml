// A switch row over one typed setting: on while `value` holds; turning it
// hands the new value to `switched`, whose handler stores it. An optional
// glyph leads the row.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

SettingRow {
    id: root

    required property bool value

    signal switched(bool value)

    width: parent ? parent.width : 0
    delegate: SwitchDelegate {
        value: root.value
        onSwitched: value => root.switched(value)
    }
}
