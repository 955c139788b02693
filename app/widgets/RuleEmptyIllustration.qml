// The empty-state picture of the rule lists.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

EmptyIllustration {
    kind: StarShape.RuleEmpty
    asset: ":/Qel/Widgets/assets/empty/rule.svg"
}
