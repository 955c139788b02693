// A switch row over one field of the engine patch, reached by its path of
// keys ("ipv6", or "dns.fallback-filter.geoip"). The switch is on while the
// field holds `onValue`; turning it writes `onValue` or `offValue` as a
// nested patch of that one field. A refused write is shown.
import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    required property string path
    property var onValue: true
    property var offValue: false
    readonly property var stored: {
        let value = AppState.patchClashConfig;
        for (const key of root.path.split(".")) {
            value = value === undefined ? undefined : value[key];
        }
        return value;
    }

    delegate: SwitchDelegate {
        value: root.stored === root.onValue
        onSwitched: value => SettingsWrites.patch(root.path, value ? root.onValue : root.offValue)
    }
}
