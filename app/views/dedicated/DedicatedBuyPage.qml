// The page that buys one dedicated machine of an offer: the offer, its
// regions (six until "Show all"), the billing period, the notice, and at
// the bottom the agreement, the summary, the price and "Buy now". While
// the order is placed the page cannot be left.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The route's argument: the offer's id in the dedicated catalog.
    property var offerId: 0
    // None when the dedicated catalog lacks the offer: the page stays empty.
    readonly property DedicatedBuyPageModel model: buy.found ? buy : null

    // Back asks the scope, which keeps the page while an order is placed.
    function requestPop(): bool {
        return popScope.requestPop();
    }

    objectName: "dedicatedBuyPage"
    title: Tr.t("dedicatedBuyTitle")

    DedicatedBuyPageModel {
        id: buy
        context: root.context
        offerId: root.offerId
    }

    CommonPopScope {
        id: popScope
        anchors.fill: parent
        popHandler: function () { return root.model === null || !root.model.submitting; }

        Repeater {
            model: root.model !== null && root.model.submitting ? 1 : 0
            SystemBackBlock {}
        }

        Repeater {
            model: root.model !== null ? 1 : 0
            DedicatedBuyForm {
                width: popScope.width
                height: popScope.height
                page: root.model
            }
        }
    }
}
