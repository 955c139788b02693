// The kit's text button (see KitButton): the least emphasis, no container.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

KitButton {
    kind: KitButton.Plain
}
