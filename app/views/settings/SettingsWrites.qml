// The writes of the settings rows that go through the state's JSON-shaped
// update operations: a refused write is shown as a notice, never ignored.
// Rows over one field bind the typed settings models instead.
pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import Qel
import Qel.Widgets

QtObject {
    id: root

    function theme(changes: var): bool {
        return root.report(AppState.updateThemeSetting(changes));
    }

    function report(ok: bool): bool {
        if (!ok) {
            Controller.showNotice(Tr.t("settingRefused"));
        }
        return ok;
    }
}
