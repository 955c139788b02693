// The kit's tonal button (see KitButton).
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

KitButton {
    kind: KitButton.Tonal
}
