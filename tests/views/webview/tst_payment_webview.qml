// The gateway's payment page in the real web engine: checked out at the
// loopback panel, the payment page opens the gateway page (a loopback
// page) that sends the browser on to the success address. That is only a
// hint: while the panel says the order is pending nothing completes; once
// it is paid the completion runs once and the store is back on its first
// page with "Plan activated". A payment left at the gateway page is said
// on the payment page, which opens that page again or looks at the order.
// A link to a local file or to another program's scheme is not followed.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: storeNavigator
        Navigator {
            anchors.fill: parent
            initialItem: PurchasePage {}
        }
    }

    TestCase {
        name: "PaymentWebView"
        when: windowShown

        readonly property string detailPath: "/api/v1/user/order/detail"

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

        // From the plans to the gateway page at `gateway`, paid with the
        // first method; gives the payment page and the gateway page.
        function openGateway(navigator, gateway) {
            // Signed in, with the token where the account's fetches read it.
            Harness.setAccessToken("access-1");
            Harness.setAccountFunds(0);
            Harness.answerPanel("POST", "/api/v1/user/order/checkout", JSON.stringify({"type": 1, "data": gateway}));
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
            tryVerify(() => payment.model !== null && !payment.model.loading);
            // The method cards' own clicks are the store's tests' part.
            payment.model.selectMethod(1);
            mouseClick(itemNamed(payment, "payNow"));
            tryCompare(navigator, "depth", 4);
            tryCompare(navigator, "busy", false);
            const web = navigator.currentItem;
            compare(web.objectName, "paymentWebViewPage");
            verify(!payment.model.payEnabled);
            return [payment, web];
        }

        function cleanup() {
            Harness.setFollowsRealTime(true);
            Harness.resetPanelAccount();
        }

        function test_successAddressCompletesOnceThePanelSaysPaid() {
            Harness.serveHtml("/payment_success", "<html><body><p>Thank you</p></body></html>");
            const gateway = Harness.serveHtml(
                "/gateway", "<html><body><script>location.replace('/payment_success?order=1');</script></body></html>");
            const navigator = createTemporaryObject(storeNavigator, root);
            const checksBefore = Harness.panelRequestCount(detailPath);
            const [payment, web] = openGateway(navigator, gateway);

            // The success page loaded and had the watcher check: the panel
            // still says pending, so nothing completes.
            tryVerify(() => web.currentUrl.toString().endsWith("/payment_success?order=1"), 30000);
            tryVerify(() => itemNamed(web, "webLoading") !== null && !itemNamed(web, "webLoading").visible);
            tryVerify(() => Harness.panelRequestCount(detailPath) > checksBefore, 10000);
            compare(navigator.depth, 4);
            verify(findChild(root.Window.contentItem, "planSyncDialog") === null);
            verify(!payment.model.payEnabled);

            // Paid: the watcher's next look completes, once; the sync then
            // finds the new plan at the panel. Virtual time moves only here
            // meanwhile, in steps shorter than the sync's first wait:
            // following a slow machine's clock, the sync's passes could all
            // go by before the panel has the new plan. (A look while the one
            // before is still out is skipped: time moves on until one goes
            // out.)
            const notices = Harness.notices.length;
            Harness.setFollowsRealTime(false);
            Harness.setOrderStatus(payment.tradeNo, 3);
            tryVerify(() => {
                Harness.advance(200);
                return findChild(root.Window.contentItem, "planSyncDialog") !== null;
            }, 10000);
            Harness.activatePanelPlan(8);
            tryVerify(() => {
                Harness.advance(200);
                return Harness.notices.slice(notices).includes("Plan activated");
            }, 20000, JSON.stringify(Harness.notices.slice(notices)));
            Harness.setFollowsRealTime(true);
            tryCompare(navigator, "depth", 1);
            Harness.advance(10000);
            compare(Harness.notices.slice(notices).filter(text => text === "Plan activated").length, 1);
        }

        // Back from the gateway page without paying: the payment page says
        // the payment is awaited, with "Pay now" off; its buttons open the
        // gateway page again and look at the order, which completes (the
        // plan sync starts) once the panel has the payment.
        function test_anAwaitedPaymentOffersItsPageAgainAndACheck() {
            const gateway = Harness.serveHtml("/gateway-awaited",
                "<html><head><title>gateway</title></head><body><p>Scan to pay</p></body></html>");
            const navigator = createTemporaryObject(storeNavigator, root);
            const payment = openGateway(navigator, gateway)[0];
            navigator.back();
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);
            const card = itemNamed(payment, "awaitingPayment");
            verify(card !== null && card.visible);
            compare(itemNamed(card, "awaitingTitle").text, "Waiting for your payment");
            verify(!itemNamed(payment, "payNow").enabled);

            mouseClick(itemNamed(card, "reopenGateway"));
            tryCompare(navigator, "depth", 4);
            tryCompare(navigator, "busy", false);
            compare(navigator.currentItem.objectName, "paymentWebViewPage");
            compare(navigator.currentItem.address, gateway);
            navigator.back();
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);

            const notices = Harness.notices.length;
            const checks = Harness.panelRequestCount(detailPath);
            mouseClick(itemNamed(card, "checkPayment"));
            tryVerify(() => Harness.notices.slice(notices).includes(
                          "Payment not received yet. If you have paid, check again in a moment."), 10000);
            compare(Harness.panelRequestCount(detailPath), checks + 1);
            verify(card.visible);

            // Paid: the check completes it. (The sync is cancelled: the
            // account stays as the next test expects it.)
            Harness.setOrderStatus(payment.tradeNo, 3);
            mouseClick(itemNamed(card, "checkPayment"));
            let dialog = null;
            tryVerify(() => (dialog = findChild(root.Window.contentItem, "planSyncDialog")) !== null, 10000);
            verify(!card.visible);
            verify(!itemNamed(payment, "payNow").enabled);
            mouseClick(findChild(dialog, "cancelSync"));
            tryCompare(navigator, "depth", 1, 10000);
            tryVerify(() => findChild(root.Window.contentItem, "planSyncDialog") === null, 10000);
        }

        // A gateway's link to a local file, or to another program's scheme
        // (this application's own), is not followed: the view stays on the
        // gateway page. (The engine itself does not follow either from a web
        // page, nor hand them to the view's rule; that rule's table is in
        // the store's tests.)
        function test_linkIsNotFollowed_data() {
            return [
                {"tag": "file", "link": "file:///etc/hostname"},
                {"tag": "otherProgram", "link": "qel://install-config?url=https://x.invalid/p.yaml"},
            ];
        }

        function test_linkIsNotFollowed(data) {
            const gateway = Harness.serveHtml("/gateway-" + data.tag,
                "<html><head><title>gateway</title></head><body><a id='link' href='" + data.link
                + "'>receipt</a></body></html>");
            const navigator = createTemporaryObject(storeNavigator, root);
            const web = openGateway(navigator, gateway)[1];
            const view = itemNamed(web, "paymentWebView");
            tryCompare(view, "title", "gateway", 30000);
            tryCompare(view, "loading", false);
            view.runJavaScript("document.getElementById('link').click(); document.title = 'clicked';");
            tryCompare(view, "title", "clicked", 10000);
            tryCompare(view, "loading", false);
            // Whatever the click started has settled on the gateway page.
            let href = "";
            view.runJavaScript("location.href", result => { href = result; });
            tryVerify(() => href !== "", 10000);
            compare(href, gateway);
            compare(web.currentUrl.toString(), gateway);
            compare(navigator.depth, 4);
        }
    }
}
