// The empty-state picture of the proxy lists.

import QtQuick
import Qel.Widgets

EmptyIllustration {
    kind: StarShape.ProxyEmpty
    asset: ":/Qel/Widgets/assets/empty/proxy.svg"
}
