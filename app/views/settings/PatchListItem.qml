// A list row of the engine patch at `path`: opens the list editor; the list
// it hands back is stored whole, in its order. `check` refuses a bad entry.
// Components here are made by the kit's views (Qt 6.4's loaders refuse a
// bound one), so they stay unbound; the linter of 6.4 accepts outside ids
// only in bound components, hence the `qmllint disable unqualified` on the
// lines that read them.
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
                title: root.title // qmllint disable unqualified
                items: root.stored // qmllint disable unqualified
                valueValidator: root.check // qmllint disable unqualified
            }
        }
        onClosedWith: result => {
            if (result !== undefined) {
                SettingsWrites.patch(root.path, Array.from(result));
            }
        }
    }
}
