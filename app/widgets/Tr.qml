// Texts by key for the kit and every screen. t() reads the locale name, so a
// binding that calls it follows a change of locale.
pragma Singleton
pragma ComponentBehavior: Bound

import QtQml
import Qel.Widgets

QtObject {
    function t(key, args) {
        return L10n.localeName, L10n.tr(key, args === undefined ? [] : args);
    }
}
