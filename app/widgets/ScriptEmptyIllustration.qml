// The empty-state picture of the script lists.

import QtQuick
import Qel.Widgets

EmptyIllustration {
    kind: StarShape.ScriptEmpty
    asset: ":/Qel/Widgets/assets/empty/script.svg"
}
