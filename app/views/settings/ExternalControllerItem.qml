// The external controller row: on opens the engine's controller on 9090
// (refused while a port holds 9090); while on, the row offers a copy of
// the secret the controller asks of every caller.
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

ColumnLayout {
    id: root

    readonly property var patch: AppState.patchClashConfig
    readonly property bool isOpen: root.patch["external-controller"] !== ""
    // Parted from its neighbours like any row.
    readonly property bool settingRow: true

    spacing: 0

    SettingRow {
        Layout.fillWidth: true
        glyph: "api"
        title: Tr.t("externalController")
        subtitle: Tr.t("externalControllerDesc")
        delegate: SwitchDelegate {
            value: root.isOpen
            onSwitched: value => {
                const refusal = value ? SettingsValidator.controllerError() : "";
                if (refusal.length > 0) {
                    Controller.showNotice(refusal);
                    return;
                }
                SettingsWrites.patch("external-controller", value ? "127.0.0.1:9090" : "");
            }
        }
    }
    Button {
        objectName: "copySecret"
        Layout.leftMargin: 54
        Layout.bottomMargin: 8
        visible: root.isOpen
        flat: true
        text: Tr.t("copySecret")
        onClicked: Controller.copyControllerSecret()
    }
}
