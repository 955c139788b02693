// A text row of the engine patch at `path`: its subtitle is the value; a
// tap opens the input dialog, checked by `check` as the user types, and the
// entry is stored as typed.
import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    required property string path
    // From the text to its message ("" when fine).
    property var check: null
    readonly property string stored: {
        let value = AppState.patchClashConfig;
        for (const key of root.path.split(".")) {
            value = value === undefined ? undefined : value[key];
        }
        return value === undefined ? "" : String(value);
    }

    width: parent ? parent.width : 0
    subtitle: root.stored
    delegate: InputDelegate {
        title: root.title
        value: root.stored
        validator: text => text.length === 0 ? Tr.t("emptyTip", [root.title])
                                              : (root.check === null ? "" : root.check(text))
        onSubmitted: result => SettingsWrites.patch(root.path, result)
    }
}
