// Switches its child with a fade and a scale from 0.4: the new one comes in
// on ease-in-back, the old one goes on ease-out-back (300 ms).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

SwitchBox {
    function face(t: real, entering: bool): var {
        const a = entering ? KitRules.cubic(0.6, -0.28, 0.735, 0.045, t) : KitRules.cubic(0.175, 0.885, 0.32, 1.275, t);
        return { opacity: a, scale: 0.4 + 0.6 * a, rotation: 0 };
    }
}
