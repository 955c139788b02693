// Switches its child by fading through: the old child fades out over the
// first 35 % of 300 ms, then the new one fades in while it grows from 0.92.
// Stands at the centre left unless told otherwise.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

SwitchBox {
    alignment: Qt.AlignVCenter | Qt.AlignLeft

    function face(t: real, entering: bool): var {
        if (!entering) {
            return { opacity: 1 - (1 - t) / 0.35, scale: 1, rotation: 0 };
        }
        const shown = Math.max(0, (t - 0.35) / 0.65);
        return { opacity: shown, scale: 0.92 + 0.08 * KitRules.cubic(0, 0, 0.2, 1, shown), rotation: 0 };
    }
}
