// The empty-state picture of the script lists.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

EmptyIllustration {
    kind: StarShape.ScriptEmpty
    asset: ":/Qel/Widgets/assets/empty/script.svg"
}
