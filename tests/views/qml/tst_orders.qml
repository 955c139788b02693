// The orders page as the store opens it: the sign-in hint while signed out,
// the held list as cards, a cancellation that refreshes it, and a second
// visit that shows the held list without asking the panel.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 700

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: PageFrame {
            id: firstPage
            title: "First"
        }
    }

    TestCase {
        name: "OrderRecordPage"
        when: windowShown

        readonly property string fetchPath: "/api/v1/user/order/fetch"

        function init() {
            navigator.popToFirst();
            tryCompare(navigator, "busy", false);
        }

        function cleanupTestCase() {
            Harness.setAccessToken("");
        }

        function openPage() {
            Harness.push(firstPage.context, "OrderRecordPage");
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            compare(page.objectName, "orderRecordPage");
            compare(page.title, "Orders");
            return page;
        }

        function card(page, row) {
            let found = null;
            tryVerify(() => {
                found = findChild(page, "orderCard_" + row);
                return found !== null;
            }, 5000, "card " + row);
            return found;
        }

        function text(item, name) {
            return findChild(item, name).text;
        }

        function test_signedOutShowsTheHintAndAsksNothing() {
            Harness.setAccessToken("");
            const before = Harness.panelRequests(fetchPath);
            const page = openPage();
            verify(findChild(page, "ordersSignedOut").visible);
            verify(!findChild(page, "ordersList").visible);
            verify(!findChild(page, "refreshOrders").visible);
            compare(page.model.screen, OrderRecordModel.SignedOut);
            compare(Harness.panelRequests(fetchPath), before);
        }

        function test_theListCancelsAPendingOrderAndIsHeldForTheNextVisit() {
            Harness.setAccessToken("access-token");
            let page = openPage();
            tryCompare(page.model, "screen", OrderRecordModel.List, 5000);
            const fetches = Harness.panelRequests(fetchPath);
            verify(fetches >= 1);

            const done = card(page, 0);
            compare(text(done, "orderLabel"), "Standard");
            compare(text(done, "orderNumber"), "Order No.: 2026010100007");
            compare(text(done, "orderAmount"), "¥120");
            compare(text(done, "statusText"), "Completed");
            verify(!findChild(done, "payOrder").visible);

            const pending = card(page, 1);
            compare(text(pending, "orderLabel"), "Top-up");
            compare(text(pending, "statusText"), "Pending payment");
            const cancel = findChild(pending, "cancelOrder");
            verify(cancel.visible && cancel.enabled);
            compare(cancel.text, "Cancel order");
            mouseClick(cancel);

            // The notice, then the refreshed list shows the order cancelled.
            tryCompare(findChild(page, "messageText"), "text", "The order has been cancelled", 5000);
            // The refreshed list may make its cards again: each look finds the card anew.
            tryVerify(() => {
                const row = findChild(page, "orderCard_1");
                const status = row !== null ? findChild(row, "statusText") : null;
                return status !== null && status.text === "Cancelled";
            }, 5000, "the second order shows Cancelled");
            verify(!findChild(card(page, 1), "cancelOrder").visible);
            verify(Harness.panelRequests(fetchPath) > fetches);

            // Leaving and coming back shows the held list at once.
            navigator.back();
            tryCompare(navigator, "depth", 1);
            const held = Harness.panelRequests(fetchPath);
            page = openPage();
            compare(page.model.screen, OrderRecordModel.List);
            compare(text(card(page, 1), "statusText"), "Cancelled");
            compare(Harness.panelRequests(fetchPath), held);
        }
    }
}
