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

        // "Pay now" stays where the pointer is whichever due label the
        // balance switch shows, wide and narrow.
        function test_payNowKeepsItsPlace_data() {
            return [{ tag: "wide", width: 900 }, { tag: "narrow", width: 400 }];
        }

        function test_payNowKeepsItsPlace(data) {
            Harness.signInToPanel();
            Harness.setAccountFunds(20000);
            root.width = data.width;
            const navigator = createTemporaryObject(storeNavigator, root);
            const payment = openPayment(navigator);
            let toggle = null;
            tryVerify(() => (toggle = itemNamed(payment, "balanceSwitch")) !== null && toggle.visible);
            const payNow = itemNamed(payment, "payNow");
            const label = itemNamed(payment, "dueLabel");
            const place = () => {
                const at = payNow.mapToItem(payment, 0, 0);
                return [at.x, at.y, payNow.width, payNow.height];
            };
            waitForRendering(payment);
            // The switch stands at the end of its card.
            const card = itemNamed(payment, "balanceCard");
            verify(toggle.mapToItem(card, 0, 0).x + toggle.width >= card.width - 24,
                   "switch ends at " + (toggle.mapToItem(card, 0, 0).x + toggle.width) + " of " + card.width);
            const before = place();
            const labelBefore = label.text;
            for (const on of [true, false]) {
                mouseClick(toggle);
                tryCompare(payment.model, "useBalance", on);
                compare(label.text === labelBefore, !on);
                waitForRendering(payment);
                compare(place(), before, on ? "balance on" : "balance off");
                verify(label.mapToItem(payment, 0, 0).x + label.width <= before[0], "the label ends before the button");
            }
        }

        function cleanup() {
            root.width = 900;
        }

        // Narrow, the current plan's card scrolls with the plans instead of
        // taking their height; wide, it stays above them.
        function test_theNarrowHeaderScrollsWithThePlans() {
            Harness.signInToPanel();
            root.width = 400;
            const navigator = createTemporaryObject(storeNavigator, root);
            const plans = navigator.currentItem;
            tryVerify(() => plans.narrow);
            tryVerify(() => plans.model !== null && !plans.model.loading && plans.model.hasPlans);
            const list = itemNamed(plans, "planList");
            const card = itemNamed(plans, "scrolledHeaderCard");
            tryVerify(() => card.visible);
            verify(!itemNamed(plans, "pinnedHeaderCard").visible);
            waitForRendering(plans);
            // The card opens the list, and moves with it.
            const top = card.mapToItem(plans, 0, 0).y;
            compare(top, list.mapToItem(plans, 0, 0).y);
            list.contentY += 30;
            tryVerify(() => card.mapToItem(plans, 0, 0).y === top - 30);

            root.width = 900;
            tryVerify(() => !plans.narrow);
            tryVerify(() => !card.visible);
            verify(itemNamed(plans, "pinnedHeaderCard").visible);
            compare(list.topMargin, 0);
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
