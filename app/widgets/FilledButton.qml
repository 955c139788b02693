// The kit's filled button (see KitButton).
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

KitButton {
    kind: KitButton.Filled
}
