// The dedicated buy and machine pages on the loopback panel, with the
// renew, refund and terms sheets they open: what a user sees and can do,
// that a busy sheet or an order being placed holds its ground, and that a
// failed refund leaves its sheet open with the reason.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport
import QelTestShell

Item {
    id: root
    width: 900
    height: 1200

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }
    // Escape asks the navigator to go back, as the home shell's does.
    Shortcut {
        sequence: "Esc"
        onActivated: navigator.back()
    }

    Component {
        id: buyPage
        DedicatedBuyPage {}
    }
    Component {
        id: machinePage
        DedicatedMachinePage {}
    }

    SignalSpy {
        id: pageMessages
        signalName: "message"
    }

    ScreenTestCase {
        name: "DedicatedPages"
        pageNavigator: navigator

        readonly property string offerJson: '{"id":5,"name":"Premium","prices":{"monthly":1990,"yearly":19900},'
            + '"region":"r0","regions":' + regions(9) + '}'

        function regions(count) {
            const list = [];
            for (let i = 0; i < count; ++i) {
                list.push({ id: "r" + i, city: "Tokyo", country_code: "JP" });
            }
            return JSON.stringify(list);
        }

        function machineJson(id, status, extra) {
            return '{"id":' + id + ',"name":"Premium","kind":"lightsail","region":"r0","region_country":"JP",'
                + '"status":"' + status + '"' + (extra === undefined ? "" : "," + extra) + "}";
        }

        function init() {
            Harness.resetDedicated();
            Harness.signInToPanel();
            Harness.setDedicatedCatalog('{"offers":[' + offerJson + '],"terms_version":3,"setup_fee":1000}');
            Harness.setDedicatedTerms('{"version":3,"content":"# Terms\\n\\nBe **nice**. ![x](https://example.invalid/p.png)"}');
            pageMessages.clear();
        }

        function cleanup() {
            navigator.popToFirst();
            closeAll();
            tryCompare(navigator, "overlayCount", 0);
            // The orders placed here would be the next screens' unpaid orders.
            Harness.cancelDedicatedOrders();
        }

        function openBuyPage() {
            Harness.refreshDedicated();
            tryVerify(() => Harness.dedicatedCatalogLoaded());
            const page = navigator.pushPage(buyPage, { offerId: 5 });
            tryVerify(() => !navigator.busy && page.model !== null);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            page.Window.window.update();
            waitForRendering(page);
            return page;
        }

        function openMachinePage(machinesJson, id) {
            Harness.setDedicatedMachines(machinesJson);
            const page = navigator.pushPage(machinePage, { machineId: id });
            tryVerify(() => !navigator.busy && page.model.present);
            page.Window.window.update();
            waitForRendering(page);
            pageMessages.target = page.model;
            return page;
        }

        // The sheet route on top of the navigator, once it is fully up.
        function topSheet() {
            let sheet = null;
            tryVerify(() => navigator.overlayCount > 0
                      && (sheet = findChild(navigator, "bottomSheet")) !== null
                      && sheet.parent.progress === 1);
            return sheet.parent;
        }

        // Drags from near the top of `item` down by `distance`, in the
        // window's coordinates (the item moves under the pointer).
        function dragDown(item, distance) {
            const start = item.mapToItem(root, 100, 10);
            mousePress(root, start.x, start.y);
            for (let step = 1; step <= 4; ++step) {
                mouseMove(root, start.x, start.y + distance * step / 4);
            }
            mouseRelease(root, start.x, start.y + distance);
        }

        function itemIn(item, name) {
            let found = null;
            tryVerify(() => (found = findChild(item, name)) !== null, 5000, name);
            return found;
        }

        // --- Buy page.

        function test_nineRegionsAreCutAtSix() {
            const page = openBuyPage();
            verify(findChild(page, "dedicated-region-r5") !== null);
            compare(findChild(page, "dedicated-region-r6"), null);
            const showAll = itemIn(page, "dedicated-show-all-regions");
            compare(showAll.text, "Show all 9");
            mouseClick(showAll);
            tryVerify(() => findChild(page, "dedicated-region-r8") !== null);
            verify(!showAll.visible);
            // A region tapped is the selection, and the summary and price follow.
            page.Window.window.update();
            waitForRendering(page);
            mouseClick(findChild(page, "dedicated-region-r7"));
            tryVerify(() => findChild(page, "dedicated-region-r7").selected);
            compare(findChild(page, "dedicated-buy-price").text, "¥19.90");
        }

        function test_anOfferTheCatalogLacksLeavesThePageEmpty() {
            Harness.refreshDedicated();
            tryVerify(() => Harness.dedicatedCatalogLoaded());
            const page = navigator.pushPage(buyPage, { offerId: 99 });
            tryVerify(() => !navigator.busy);
            compare(page.model, null);
            compare(findChild(page, "dedicated-region-r0"), null);
            compare(findChild(page, "dedicated-buy-price"), null);
        }

        function test_termsAnswered422ShowTheirTextAndDisableBuying() {
            Harness.scriptDedicated("GET", "/terms", 422, '{"message":"Terms are being revised"}', 0, 1, false);
            const page = openBuyPage();
            mouseClick(findChild(page, "dedicated-agree-terms"));
            const sheet = topSheet();
            const message = itemIn(sheet, "dedicated-terms-message-text");
            tryCompare(message, "text", "Terms are being revised");
            verify(!findChild(sheet, "dedicated-terms-agree").enabled);
            tryCompare(findChild(page, "dedicated-terms-error"), "text", "Terms are being revised");
            keyClick(Qt.Key_Escape);
            tryCompare(navigator, "overlayCount", 0);
            // Ticking the box does not make buying possible.
            mouseClick(findChild(page, "dedicated-agree-check"));
            tryVerify(() => page.model.agreed);
            verify(!findChild(page, "dedicated-buy-submit").enabled);
        }

        function test_agreeInTheTermsTicksTheBox() {
            const page = openBuyPage();
            verify(!findChild(page, "dedicated-buy-submit").enabled);
            mouseClick(findChild(page, "dedicated-agree-terms"));
            const sheet = topSheet();
            const agree = itemIn(sheet, "dedicated-terms-agree");
            tryVerify(() => agree.enabled);
            compare(findChild(sheet, "dedicated-terms-version").visible, true);
            // The terms show without their image; nothing is fetched for it.
            verify(findChild(sheet, "dedicated-terms-text").text.indexOf("example.invalid") < 0);
            mouseClick(agree);
            tryCompare(navigator, "overlayCount", 0);
            tryVerify(() => page.model.agreed);
            verify(findChild(page, "dedicated-agree-check").value);
            verify(findChild(page, "dedicated-buy-submit").enabled);
        }

        function test_theTermsFetchNothingTheirMarkupNames() {
            // Images of the terms on the loopback panel, each in a form of
            // markup that takes more than one look to see through.
            const image = (n) => Harness.panelOrigin + "/terms-image/" + n + ".png";
            const forms = [
                "!<!-- -->[x](" + image(1) + ")",
                "<<b>img src=\"" + image(2) + "\"></b>",
                "<img src=\"" + image(3) + "\" alt=\"<\"></b>",
                "fb<img src=\"" + image(4) + "?a=</e\">",
                "<<b>b>![x](" + image(5) + ")",
                "<img src=\"" + image(6) + "\"></img>",
                "<p style=\"background-image: url(" + image(7) + ")\">y</p>",
            ];
            Harness.setDedicatedTerms(JSON.stringify({ version: 3, content: "# Terms\n\n" + forms.join("\n\n") }));
            const page = openBuyPage();
            mouseClick(findChild(page, "dedicated-agree-terms"));
            const sheet = topSheet();
            tryVerify(() => itemIn(sheet, "dedicated-terms-agree").enabled);
            const text = findChild(sheet, "dedicated-terms-text");
            tryVerify(() => text.text.indexOf("Terms") >= 0);
            waitForRendering(text);
            // A request made after the terms are drawn: once the panel has
            // answered it, any request of theirs would have arrived first.
            const barrier = new XMLHttpRequest();
            barrier.open("GET", Harness.panelOrigin + "/terms-image/barrier");
            barrier.send();
            tryVerify(() => barrier.readyState === XMLHttpRequest.DONE);
            compare(Harness.panelRequestCount("/terms-image/barrier"), 1);
            for (let n = 1; n <= forms.length; ++n) {
                compare(Harness.panelRequestCount("/terms-image/" + n + ".png"), 0, forms[n - 1]);
            }
        }

        function test_aLostOrderReplyWithOneMatchingOrderOffersItsPayment() {
            Harness.scriptDedicated("POST", "/order", 0, "", 0, 1, true);
            Harness.scriptDedicated("POST", "/order", 0, "", 0, 1, false);
            const page = openBuyPage();
            mouseClick(findChild(page, "dedicated-agree-check"));
            tryVerify(() => page.model.canBuy);
            mouseClick(findChild(page, "dedicated-buy-submit"));
            let dialog = null;
            tryVerify(() => (dialog = findChild(root.Window.contentItem, "dedicatedFoundOrderDialog")) !== null
                      && dialog.opened, 10000);
            compare(findChild(dialog, "dedicated-found-order-line").text, "Monthly · ¥19.90");
            mouseClick(findChild(dialog, "dedicated-found-order-pay"));
            tryVerify(() => navigator.depth === 3 && !navigator.busy);
            const payment = navigator.currentItem;
            compare(payment.objectName, "purchasePaymentPage");
            compare(payment.amount, 19.9);
            compare(payment.kind, "dedicatedNew");
            compare(Harness.dedicatedOrders(), 1, "one order, never two");
        }

        function test_backIsRefusedWhileTheOrderIsPlaced() {
            const page = openBuyPage();
            mouseClick(findChild(page, "dedicated-agree-check"));
            tryVerify(() => page.model.canBuy);
            // The catalog check before the order takes ten seconds.
            Harness.scriptDedicated("GET", "/offers", 200, '{"status":"success","message":"","data":{"offers":['
                                    + offerJson + '],"terms_version":3,"setup_fee":1000}}', 10000, 1, false);
            const offersAsked = Harness.dedicatedRequests("/offers");
            mouseClick(findChild(page, "dedicated-buy-submit"));
            tryVerify(() => page.model.submitting);
            navigator.back();
            keyClick(Qt.Key_Escape);
            compare(navigator.depth, 2);
            verify(!findChild(page, "dedicated-agree-check").enabled);
            // The delay runs from the request's arrival.
            tryVerify(() => Harness.dedicatedRequests("/offers") === offersAsked + 1);
            Harness.advance(11000);
            tryVerify(() => navigator.depth === 3 && !navigator.busy, 10000);
            compare(navigator.currentItem.objectName, "purchasePaymentPage");
        }

        // --- Machine page.

        function test_copyPutsTheAddressOnTheClipboard() {
            const page = openMachinePage("[" + machineJson(1, "active", '"ipv4":"203.0.113.7"') + "]", 1);
            compare(findChild(page, "dedicated-copy-ipv6").visible, false);
            mouseClick(itemIn(page, "dedicated-copy-ipv4"));
            tryCompare(pageMessages, "count", 1);
            compare(pageMessages.signalArguments[0][0], "Copied IPv4");
            tryCompare(findChild(page, "messageText"), "text", "Copied IPv4");
            compare(Harness.clipboardText(), "203.0.113.7");
        }

        function test_changeIpStaysBusyUntilTheChangeShows() {
            const page = openMachinePage("[" + machineJson(1, "active", '"ipv4":"203.0.113.7"') + "]", 1);
            const row = itemIn(page, "dedicated-action-change-ip");
            tryVerify(() => row.enabled);
            mouseClick(row);
            let dialog = null;
            tryVerify(() => (dialog = findChild(root.Window.contentItem, "dedicatedChangeIpDialog")) !== null
                      && dialog.opened);
            mouseClick(findChild(dialog, "dedicated-change-ip-confirm"));
            tryVerify(() => Harness.dedicatedRequests("/change-ip") === 1);
            tryVerify(() => page.model.changeIpBusy && !page.model.refreshing);
            verify(row.busy);
            Harness.putDedicatedMachine(machineJson(1, "active",
                                                    '"ipv4":"203.0.113.8","ip_change_count":1,"ip_changed_at":'
                                                    + Harness.panelNow()));
            mouseClick(findChild(page, "dedicated-machine-refresh"));
            tryVerify(() => !page.model.changeIpBusy);
            tryCompare(page.model, "ipv4", "203.0.113.8");
        }

        function test_autoRenewalShowsTheServersAnswer() {
            const page = openMachinePage("[" + machineJson(1, "active", '"auto_renewal_available":true') + "]", 1);
            const toggle = itemIn(page, "dedicated-auto-renew-switch");
            verify(!toggle.checked);
            // The panel keeps it off.
            Harness.scriptDedicated("POST", "/auto-renewal", 200, '{"status":"success","message":"","data":{"auto_renewal":false}}', 0, 1, false);
            mouseClick(toggle);
            tryVerify(() => !page.model.autoRenewBusy && Harness.dedicatedRequests("/auto-renewal") === 1);
            verify(!toggle.checked);
            mouseClick(toggle);
            tryVerify(() => toggle.checked && !page.model.autoRenewBusy);
            compare(findChild(page, "dedicated-auto-renew-hint").text,
                    "Charged from your balance 2 days before expiry");
        }

        function test_renewOpensTheRenewalPayment() {
            const page = openMachinePage("[" + machineJson(1, "active", '"renew_prices":{"quarterly":5000}') + "]", 1);
            mouseClick(itemIn(page, "dedicated-action-renew"));
            const sheet = topSheet();
            compare(findChild(sheet, "dedicated-renew-price").text, "¥50.00");
            const pay = findChild(sheet, "dedicated-renew-submit");
            verify(!pay.enabled);
            mouseClick(findChild(sheet, "dedicated-agree-check"));
            tryVerify(() => pay.enabled);
            mouseClick(pay);
            tryVerify(() => navigator.depth === 3 && !navigator.busy, 10000);
            const payment = navigator.currentItem;
            compare(payment.objectName, "purchasePaymentPage");
            compare(payment.kind, "dedicatedRenew");
            compare(payment.amount, 50);
            compare(Number(payment.machineId), 1);
            compare(navigator.overlayCount, 0);
        }

        function test_refundShowsItsBreakdownThenClosesThePage() {
            Harness.setDedicatedRefundQuote('{"refundable":true,"paid_amount":10000,"setup_fee":1000,'
                                            + '"refund_amount":6000,"used_days":12}');
            const page = openMachinePage("[" + machineJson(1, "active") + "]", 1);
            mouseClick(itemIn(page, "dedicated-action-refund"));
            const sheet = topSheet();
            const quote = itemIn(sheet, "dedicated-refund-quote");
            tryVerify(() => quote.visible);
            compare(findChild(sheet, "dedicated-refund-paid").value, "¥100.00");
            compare(findChild(sheet, "dedicated-refund-used").value, "\u2212¥30.00");
            compare(findChild(sheet, "dedicated-refund-fee").value, "\u2212¥10.00");
            compare(findChild(sheet, "dedicated-refund-back").value, "¥60.00");
            sheet.Window.window.update();
            waitForRendering(sheet);
            const noticesBefore = Harness.notices.length;
            mouseClick(findChild(sheet, "dedicated-refund-confirm"));
            tryVerify(() => navigator.depth === 1 && !navigator.busy, 10000);
            compare(navigator.overlayCount, 0);
            // The page is gone with its message bar: the notice is on the
            // window's status line.
            compare(pageMessages.count, 0);
            tryVerify(() => Harness.notices.slice(noticesBefore).includes("¥60.00 refunded to your account balance"));
        }

        function test_aFailedRefundKeepsTheSheetOpenWithThePanelsText() {
            Harness.setDedicatedRefundQuote('{"refundable":true,"paid_amount":10000,"setup_fee":1000,'
                                            + '"refund_amount":6000,"used_days":12}');
            Harness.scriptDedicated("POST", "/refund", 409, '{"message":"A refund is already being processed"}', 0, 1, false);
            const page = openMachinePage("[" + machineJson(1, "active") + "]", 1);
            mouseClick(itemIn(page, "dedicated-action-refund"));
            const route = topSheet();
            const quote = itemIn(route, "dedicated-refund-quote");
            tryVerify(() => quote.visible);
            waitForRendering(route);
            const confirm = findChild(route, "dedicated-refund-confirm");
            const error = findChild(route, "dedicated-refund-error");
            verify(!error.visible);
            mouseClick(confirm);
            tryCompare(error, "text", "A refund is already being processed", 5000);
            verify(error.visible);
            tryVerify(() => confirm.enabled && !route.sheet.busy);
            verify(quote.visible);
            compare(navigator.overlayCount, 1);
            compare(navigator.depth, 2);
            compare(pageMessages.count, 0);
            // Idle again: "Not now" closes it, and the machine page stays.
            mouseClick(findChild(route, "dedicated-refund-cancel"));
            tryCompare(navigator, "overlayCount", 0);
            compare(navigator.depth, 2);
            compare(pageMessages.count, 0);
        }

        function test_aBusySheetIgnoresEscapeTheBarrierAndDrags() {
            Harness.setDedicatedRefundQuote('{"refundable":true,"paid_amount":10000,"setup_fee":1000,'
                                            + '"refund_amount":6000,"used_days":12}');
            // The refund takes ten seconds.
            Harness.scriptDedicated("POST", "/refund", 200, '{"status":"success","message":"","data":{"refunded":6000}}', 10000, 1, false);
            const page = openMachinePage("[" + machineJson(1, "active") + "]", 1);
            mouseClick(itemIn(page, "dedicated-action-refund"));
            const route = topSheet();
            tryVerify(() => findChild(route, "dedicated-refund-quote").visible);
            route.Window.window.update();
            waitForRendering(route);
            const refunds = Harness.dedicatedRequests("/refund");
            mouseClick(findChild(route, "dedicated-refund-confirm"));
            tryVerify(() => route.sheet.busy);
            keyClick(Qt.Key_Escape);
            navigator.back();
            mouseClick(findChild(route, "barrier"), 10, 10);
            dragDown(findChild(route, "bottomSheet"), 300);
            compare(navigator.overlayCount, 1);
            compare(route.dragOffset, 0);
            compare(navigator.depth, 2);
            tryVerify(() => Harness.dedicatedRequests("/refund") === refunds + 1);
            Harness.advance(11000);
            tryVerify(() => navigator.depth === 1 && !navigator.busy, 10000);
        }

        function test_anIdleSheetClosesOnEscapeAndTheTermsDragBetweenTheirHeights() {
            const page = openMachinePage("[" + machineJson(1, "active", '"renew_prices":{"monthly":900}') + "]", 1);
            mouseClick(itemIn(page, "dedicated-action-renew"));
            topSheet();
            keyClick(Qt.Key_Escape);
            tryCompare(navigator, "overlayCount", 0);

            mouseClick(itemIn(page, "dedicated-action-renew"));
            const renew = topSheet();
            mouseClick(findChild(renew, "dedicated-agree-terms"));
            tryVerify(() => navigator.overlayCount === 2);
            let terms = null;
            tryVerify(() => (terms = findChild(navigator, "dedicatedTermsSheet")) !== null);
            terms = terms.parent.parent;
            tryVerify(() => terms.progress === 1);
            compare(terms.extent, 0.85);
            terms.Window.window.update();
            waitForRendering(terms);
            dragDown(findChild(terms, "bottomSheet"), root.height * 0.3);
            tryVerify(() => Math.abs(terms.extent - 0.55) < 0.02);
            // Past its lower height it closes.
            dragDown(findChild(terms, "bottomSheet"), root.height * 0.3);
            tryCompare(navigator, "overlayCount", 1);
        }

        function test_goneAndErrorViews() {
            const gone = openMachinePageAbsent("[" + machineJson(2, "active") + "]", 1);
            tryVerify(() => findChild(gone, "dedicated-gone").visible);
            mouseClick(findChild(gone, "dedicated-gone-back"));
            tryVerify(() => navigator.depth === 1 && !navigator.busy);

            Harness.resetDedicated();
            Harness.scriptDedicated("GET", "/fetch", 500, "{}", 0, 1, false);
            const failed = openMachinePageAbsent("[" + machineJson(1, "active") + "]", 1);
            tryVerify(() => findChild(failed, "dedicated-load-error").visible);
            mouseClick(findChild(failed, "dedicated-retry"));
            tryVerify(() => failed.model.present);
            verify(!findChild(failed, "dedicated-load-error").visible);
        }

        function openMachinePageAbsent(machinesJson, id) {
            Harness.setDedicatedMachines(machinesJson);
            const page = navigator.pushPage(machinePage, { machineId: id });
            tryVerify(() => !navigator.busy && !page.model.spinner);
            return page;
        }
    }
}
