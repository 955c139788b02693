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

        // From the plans to the payment page of the created order.
        function openPayment(navigator) {
            const plans = navigator.currentItem;
            tryVerify(() => plans.model !== null && !plans.model.loading && plans.model.hasPlans);
            let choose = null;
            tryVerify(() => (choose = itemNamed(plans, "choosePlan")) !== null && choose.visible);
            mouseClick(choose);
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            mouseClick(itemNamed(navigator.currentItem, "buyNow"));
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);
            const payment = navigator.currentItem;
            tryVerify(() => !payment.model.loading);
            return payment;
        }

        function test_balanceCoveringThePlanOpensTheSyncUntilCancelled() {
            Harness.signInToPanel();
            Harness.setAccountFunds(20000);
            Harness.answerPanel("POST", "/api/v1/user/order/checkout", '{"type":-1,"data":true}');
            const navigator = createTemporaryObject(storeNavigator, root);
            const payment = openPayment(navigator);
            verify(payment.model.showBalanceCard);
            let toggle = null;
            tryVerify(() => (toggle = itemNamed(payment, "balanceSwitch")) !== null && toggle.visible);
            const payNow = itemNamed(payment, "payNow");
            waitForRendering(payment);
            const width = payNow.width;
            mouseClick(toggle);
            tryVerify(() => payment.model.useBalance);
            compare(itemNamed(payment, "dueAmount").text, "¥0");
            // The button keeps its width.
            waitForRendering(payment);
            compare(payNow.width, width);
            mouseClick(itemNamed(payment, "payNow"));
            let dialog = null;
            tryVerify(() => (dialog = findChild(root.Window.contentItem, "planSyncDialog")) !== null);
            const body = JSON.parse(Harness.panelRequestBody("/api/v1/user/order/checkout", 0));
            compare(body.method, "0");
            compare(body.use_balance, true);
            mouseClick(findChild(dialog, "cancelSync"));
            tryVerify(() => findChild(root.Window.contentItem, "planSyncDialog") === null);
            // The completion leaves for the first page.
            Harness.advance(30000);
            tryCompare(navigator, "depth", 1, 10000);
        }

        // The plans alone make nothing of the dedicated segment and ask the
        // panel nothing for it; chosen, it is made and kept.
        function test_theDedicatedSegmentIsMadeOnlyOnceChosen() {
            Harness.signInToPanel();
            const fetches = Harness.dedicatedRequests("/fetch");
            const navigator = createTemporaryObject(storeNavigator, root);
            const plans = navigator.currentItem;
            tryVerify(() => plans.model !== null && !plans.model.loading && plans.model.hasPlans);
            Harness.waitForRest();
            compare(findChild(plans, "dedicated-tab"), null);
            compare(Harness.dedicatedRequests("/fetch"), fetches);
            plans.model.selectSegment(1);
            let tab = null;
            tryVerify(() => (tab = findChild(plans, "dedicated-tab")) !== null && tab.visible);
            tryVerify(() => Harness.dedicatedRequests("/fetch") > fetches);
            plans.model.selectSegment(0);
            tryVerify(() => !tab.visible);
            compare(findChild(plans, "dedicated-tab"), tab);
        }

        function test_plansToDetailToPayment() {
            Harness.signInToPanel();
            const saves = Harness.panelRequestCount("/api/v1/user/order/save");
            const methodRequests = Harness.panelRequestCount("/api/v1/user/order/getPaymentMethod");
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
            // The order the panel created for it.
            verify(payment.tradeNo.startsWith("2026010100"));
            compare(payment.amount, 120);
            compare(payment.kind, "plan");
            compare(Harness.panelRequestCount("/api/v1/user/order/save"), saves + 1);
            tryVerify(() => payment.model !== null && !payment.model.loading);
            tryVerify(() => itemNamed(payment, "payNow") !== null);
            compare(itemNamed(payment, "orderAmount").text, "¥120");
            compare(payment.model.methods.rowCount(), 2);
            // One model per page: the methods were asked for once.
            compare(Harness.panelRequestCount("/api/v1/user/order/getPaymentMethod"), methodRequests + 1);
            // Back on the detail page, it is ready for another purchase.
            navigator.popPage();
            tryCompare(navigator, "depth", 2);
            tryVerify(() => detail.model.canBuy);
        }
    }
}
