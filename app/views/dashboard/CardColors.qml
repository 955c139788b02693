// The dashboard's derived colours: the primary container blended 30 % and
// the secondary container 20 % toward black (white in a dark scheme).
pragma Singleton
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

QtObject {
    readonly property color darken3PrimaryContainer: _blend(Theme.primaryContainer, 0.3)
    readonly property color darken2SecondaryContainer: _blend(Theme.secondaryContainer, 0.2)

    function _blend(color: color, amount: real): color {
        const target = Theme.isDark ? 1 : 0;
        return Qt.rgba(color.r + (target - color.r) * amount, color.g + (target - color.g) * amount,
                       color.b + (target - color.b) * amount, color.a);
    }
}
