// The purchase road from the shell's purchase entry: the plans, a plan's
// detail, "Buy now", the payment page, and a balance that covers the order
// activating the plan: the sync sees the new subscription, the
// subscription profile is fetched again and the shell is back on its first
// page.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 1100
    height: 700

    onWidthChanged: Controller.updateViewSize(width, height)
    onHeightChanged: Controller.updateViewSize(width, height)
    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: appNavigator
        anchors.fill: parent
        initialItem: HomePage {}
    }

    TestCase {
        name: "PurchaseFromTheShell"
        when: windowShown

        readonly property HomePage home: appNavigator.currentItem as HomePage

        function cleanup() {
            Harness.resetPanelAccount();
            Harness.setAccessToken("");
            Controller.toPage(Page.Dashboard);
        }

        function test_balancePaidPlanIsActivated() {
            // Signed in, with the token where the account's fetches read it.
            Harness.setAccessToken("access-1");
            Harness.setAccountFunds(20000);
            Harness.answerPanel("POST", "/api/v1/user/order/checkout", '{"type":-1,"data":true}');
            Controller.toPage(Page.Purchase);
            tryCompare(AppState, "currentPageLabel", "purchase");
            let navigator = null;
            tryVerify(() => (navigator = home.pageView.currentNavigator) !== null);
            const plans = home.pageView.currentPage;
            compare(plans.objectName, "purchasePage");
            tryVerify(() => plans.model !== null && !plans.model.loading && plans.model.hasPlans);

            let choose = null;
            tryVerify(() => (choose = findChild(plans, "choosePlan")) !== null && choose.visible);
            mouseClick(choose);
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            mouseClick(findChild(navigator.currentItem, "buyNow"));
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);
            const payment = navigator.currentItem;
            compare(payment.objectName, "purchasePaymentPage");
            tryVerify(() => payment.model !== null && !payment.model.loading);

            let toggle = null;
            tryVerify(() => (toggle = findChild(payment, "balanceSwitch")) !== null && toggle.visible);
            mouseClick(toggle);
            tryVerify(() => payment.model.useBalance);
            const notices = Harness.notices.length;
            const downloads = Harness.panelRequestCount("/api/v1/client/subscribe");
            mouseClick(findChild(payment, "payNow"));
            // Paid from the balance: the panel now holds the new plan, which
            // the sync is to find.
            tryVerify(() => Harness.panelRequestCount("/api/v1/user/order/checkout") > 0);
            Harness.activatePanelPlan(8);

            tryVerify(() => Harness.notices.slice(notices).includes("Plan activated"), 10000);
            compare(Harness.notices.slice(notices).filter(text => text === "Plan activated").length, 1);
            tryCompare(navigator, "depth", 1);
            compare(home.pageView.currentPage.objectName, "purchasePage");
            // The subscription profile is fetched again for the new plan (the
            // harness's core is not running, so the replacement ends at the
            // core's check of it).
            tryVerify(() => Harness.panelRequestCount("/api/v1/client/subscribe") > downloads);
        }
    }
}
