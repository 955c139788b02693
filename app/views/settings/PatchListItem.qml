// A list row of the engine patch at `path`: opens the list editor; the list
// it hands back is stored whole, in its order. `check` refuses a bad entry.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    required property string path
    property var check: null
    readonly property var stored: {
        let value = AppState.patchClashConfig;
        for (const key of root.path.split(".")) {
            value = value === undefined ? undefined : value[key];
        }
        return value === undefined ? [] : value;
    }

    width: parent ? parent.width : 0
    delegate: OpenDelegate {
        blur: false
        page: Component {
            ListInputPage {
                title: root.title
                items: root.stored
                valueValidator: root.check
            }
        }
        onClosedWith: result => {
            if (result !== undefined) {
                SettingsWrites.patch(root.path, Array.from(result));
            }
        }
    }
}
