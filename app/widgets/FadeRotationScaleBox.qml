// Switches its child with a scale from nothing, a fade from 0.6 and a fifth
// of a turn: the new one comes in on ease-out-back, the old one goes on
// ease-in-back (300 ms).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

SwitchBox {
    function face(t: real, entering: bool): var {
        const a = entering ? KitRules.cubic(0.175, 0.885, 0.32, 1.275, t) : KitRules.cubic(0.6, -0.28, 0.735, 0.045, t);
        return { opacity: 0.6 + 0.4 * a, scale: a, rotation: (0.8 + 0.2 * a) * 360 };
    }
}
