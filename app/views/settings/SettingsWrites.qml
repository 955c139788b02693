// The writes of the settings rows, each through the state's update
// operation: a refused write is shown as a notice, never ignored.
pragma Singleton
import QtQuick
import Qel
import Qel.Widgets

QtObject {
    id: root

    // A nested patch of the one field at `path` ("dns.listen").
    function patch(path: string, value: var): bool {
        const keys = path.split(".");
        let changes = value;
        for (let i = keys.length - 1; i >= 0; --i) {
            const level = {};
            level[keys[i]] = changes;
            changes = level;
        }
        return root.report(AppState.updatePatchClashConfig(changes));
    }

    function app(key: string, value: var): bool {
        const changes = {};
        changes[key] = value;
        return root.report(AppState.updateAppSetting(changes));
    }

    function network(key: string, value: var): bool {
        const changes = {};
        changes[key] = value;
        return root.report(AppState.updateNetworkSetting(changes));
    }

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
