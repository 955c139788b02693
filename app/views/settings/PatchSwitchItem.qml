// A switch row over one field of the engine patch, reached by its path of
// keys ("ipv6", or "dns.fallback-filter.geoip"). The switch is on while the
// field holds `valueOn`; turning it writes `valueOn` or `valueOff` as a
// nested patch of that one field. A refused write is shown.
import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    required property string path
    property var valueOn: true
    property var valueOff: false
    readonly property var stored: {
        let value = AppState.patchClashConfig;
        for (const key of root.path.split(".")) {
            value = value === undefined ? undefined : value[key];
        }
        return value;
    }

    delegate: SwitchDelegate {
        value: root.stored === root.valueOn
        onSwitched: value => SettingsWrites.patch(root.path, value ? root.valueOn : root.valueOff)
    }
}
