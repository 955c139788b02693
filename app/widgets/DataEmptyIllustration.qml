// The empty-state picture of the data lists.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

EmptyIllustration {
    kind: StarShape.DataEmpty
    asset: ":/Qel/Widgets/assets/empty/data.svg"
}
