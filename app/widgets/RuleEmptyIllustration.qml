// The empty-state picture of the rule lists.

import QtQuick
import Qel.Widgets

EmptyIllustration {
    kind: StarShape.RuleEmpty
    asset: ":/Qel/Widgets/assets/empty/rule.svg"
}
