// The empty-state picture of the proxy lists.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

EmptyIllustration {
    kind: StarShape.ProxyEmpty
    asset: ":/Qel/Widgets/assets/empty/proxy.svg"
}
