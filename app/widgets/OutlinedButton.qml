// The kit's outlined button (see KitButton).
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

KitButton {
    kind: KitButton.Outlined
}
