// The store pages on the loopback panel: the plans, a plan's detail, "Buy
// now" and the payment page of the created order.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 700

    Component {
        id: storeNavigator
        Navigator {
            anchors.fill: parent
            initialItem: PurchasePage {}
        }
    }

    TestCase {
        name: "Store"
        when: windowShown

        // The item of that name below `item`, through the visual tree.
        function itemNamed(item, name) {
            if (item.objectName === name) {
                return item;
            }
            for (let i = 0; i < item.children.length; ++i) {
                const found = itemNamed(item.children[i], name);
                if (found !== null) {
                    return found;
                }
            }
            return null;
        }

        function test_plansToDetailToPayment() {
            Harness.signInToPanel();
            const navigator = createTemporaryObject(storeNavigator, root);
            const plans = navigator.currentItem;
            compare(plans.objectName, "purchasePage");
            tryVerify(() => plans.model !== null && !plans.model.loading && plans.model.hasPlans);
            // The plan for sale of the panel's two.
            compare(plans.model.plans.rowCount(), 1);

            let choose = null;
            tryVerify(() => (choose = itemNamed(plans, "choosePlan")) !== null && choose.visible);
            mouseClick(choose);
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            const detail = navigator.currentItem;
            compare(detail.objectName, "purchaseDetailPage");
            tryVerify(() => detail.model !== null);
            compare(detail.model.selectedPeriod, "year_price");
            compare(itemNamed(detail, "bottomAmount").text, "¥120");

            const buy = itemNamed(detail, "buyNow");
            verify(buy.enabled);
            mouseClick(buy);
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);
            const payment = navigator.currentItem;
            compare(payment.objectName, "purchasePaymentPage");
            compare(payment.tradeNo, "2026010100009");
            compare(payment.amount, 120);
            compare(payment.kind, "plan");
            compare(Harness.panelRequestCount("/api/v1/user/order/save"), 1);
            tryVerify(() => payment.model !== null && !payment.model.loading);
            tryVerify(() => itemNamed(payment, "payNow") !== null);
            compare(itemNamed(payment, "orderAmount").text, "¥120");
            compare(payment.model.methods.rowCount(), 2);
            // One model per page: the methods were asked for once.
            compare(Harness.panelRequestCount("/api/v1/user/order/getPaymentMethod"), 1);
            // Back on the detail page, it is ready for another purchase.
            navigator.popPage();
            tryCompare(navigator, "depth", 2);
            tryVerify(() => detail.model.canBuy);
        }
    }
}
