// The external controller row: on opens the engine's controller on 9090
// (refused while a port holds 9090); while on, the row offers a copy of
// the secret the controller asks of every caller.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

ColumnLayout {
    id: root

    required property EngineSettings settings
    // Parted from its neighbours like any row.
    readonly property bool settingRow: true

    spacing: 0

    SettingRow {
        Layout.fillWidth: true
        glyph: "api"
        title: Tr.t("externalController")
        subtitle: Tr.t("externalControllerDesc")
        delegate: SwitchDelegate {
            value: root.settings.externalControllerOpen
            onSwitched: value => {
                const refusal = value ? SettingsValidator.controllerError() : "";
                if (refusal.length > 0) {
                    Controller.showNotice(refusal);
                    return;
                }
                root.settings.externalControllerOpen = value;
            }
        }
    }
    TextButton {
        objectName: "copySecret"
        Layout.leftMargin: 54
        Layout.bottomMargin: 8
        visible: root.settings.externalControllerOpen
        text: Tr.t("copySecret")
        onClicked: Controller.copyControllerSecret()
    }
}
