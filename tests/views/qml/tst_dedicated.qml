// The purchase page's dedicated tab on the loopback panel: the guest's card
// and the sign-in page it opens, the sections once signed in, the unpaid
// orders, the two-column layout and the polling while a machine is set up.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport
import QelTestShell

Item {
    id: root
    width: 1100
    height: 760

    Component {
        id: tabNavigator
        Navigator {
            anchors.fill: parent
            initialItem: DedicatedTab {}
        }
    }

    ScreenTestCase {
        name: "DedicatedTab"

        readonly property string catalog: '{"offers":['
            + '{"id":1,"name":"Basic","prices":{"monthly":3000,"quarterly":8100},'
            + '"regions":[{"id":"t","country_code":"JP"},{"id":"s","country_code":"sg"}]},'
            + '{"id":2,"name":"Plus","recommended":true,"prices":{"yearly":30000}},'
            + '{"id":3,"name":"Nothing to sell"},'
            + '{"id":4,"name":"Pro","recommended":true,"prices":{"monthly":5000}}]}'

        function machine(id, status, extra) {
            return '{"id":' + id + ',"name":"Premium","kind":"lightsail","region":"tokyo-1",'
                + '"region_country":"JP","status":"' + status + '"' + (extra ? "," + extra : "") + '}';
        }

        function init() {
            Harness.signOut();
            Harness.setSignedIn(false);
            Harness.resetDedicated();
            Harness.setDedicatedCatalog(catalog);
            Harness.setDedicatedMachines("[]");
        }

        // The orders the tests left unpaid go, so later screens see none.
        function cleanup() {
            Harness.putOrder('{"trade_no":"D1","type":11,"status":2}');
            Harness.putOrder('{"trade_no":"D2","type":11,"status":2}');
        }

        function openTab() {
            const navigator = createTemporaryObject(tabNavigator, root);
            pageNavigator = navigator;
            tryVerify(() => navigator.currentItem !== null && navigator.currentItem.model !== null);
            return navigator;
        }

        function test_guestSignsInOnThePageTheCardOpens() {
            const navigator = openTab();
            const tab = navigator.currentItem;
            const card = findChild(tab, "dedicated-login-card");
            verify(card.visible);
            verify(!findChild(tab, "offersHeader").visible);
            mouseClick(findChild(card, "dedicatedLoginButton"));
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            // The registration opened from the sign-in page stands above it;
            // signing in there still takes the sign-in page away.
            Harness.push(tab.context, "RegisterFragment");
            tryVerify(() => navigator.depth === 3 && !navigator.busy);
            Harness.signInToPanel();
            tryCompare(navigator, "depth", 1);
            tryVerify(() => !card.visible && findChild(tab, "offersHeader").visible);
            tryVerify(() => findChild(tab, "offer-1") !== null);
            verify(!findChild(tab, "machinesHeader").visible, "no machines, no header");
        }

        function test_recommendedOffersComeFirst() {
            Harness.signInToPanel();
            const tab = openTab().currentItem;
            tryVerify(() => tab.model.offers.rowCount() === 3);
            const grid = findChild(tab, "offerGrid");
            tryVerify(() => grid.visible);
            const keys = [];
            for (let i = 0; i < grid.children.length; ++i) {
                if (grid.children[i].objectName.startsWith("offer-")) {
                    keys.push(grid.children[i].objectName);
                }
            }
            compare(keys, ["offer-2", "offer-4", "offer-1"]);
            const basic = findChild(tab, "offer-1");
            compare(findChild(basic, "offerPrice").text, "¥30");
            compare(findChild(basic, "offerSuffix").text, "/mo");
            compare(findChild(basic, "offerCheaper").text, "Quarterly ≈ ¥27/mo");
            compare(findChild(basic, "offerSummary").text, "2 countries available");
        }

        function test_pendingOrdersOpenThePaymentOrTheList() {
            Harness.signInToPanel();
            Harness.putOrder('{"trade_no":"D1","type":11,"status":0,"total_amount":2500,"plan":{"name":"Premium"}}');
            const navigator = openTab();
            const tab = navigator.currentItem;
            let row = null;
            // Clicked once the list has laid it out (a row just shown can
            // still stand at its old place, or have no height).
            tryVerify(() => (row = findChild(tab, "dedicated-pending-orders")) !== null && row.visible
                      && row.height > 0 && !isPolishScheduled(row.parent));
            mouseClick(row);
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            compare(navigator.currentItem.objectName, "purchasePaymentPage");
            navigator.popPage(undefined);
            tryVerify(() => navigator.depth === 1 && !navigator.busy);

            Harness.putOrder('{"trade_no":"D2","type":11,"status":0,"total_amount":900}');
            tab.model.refresh();
            tryCompare(tab.model, "pendingOrders", 2);
            tryVerify(() => !isPolishScheduled(row.parent));
            mouseClick(row);
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            compare(navigator.currentItem.objectName, "orderRecordPage");
        }

        // The about card closes the list; its header opens and closes it
        // (the stored flag is the model's, tested in C++). With the catalog
        // it lists all six points (the refund and the free IP changes too).
        function test_theAboutCardOpensAndCloses() {
            Harness.signInToPanel();
            const tab = openTab().currentItem;
            const card = findChild(tab, "dedicated-about-card");
            tryVerify(() => card.visible);
            const points = findChild(card, "dedicated-about-points");
            for (let i = 0; i < 2; ++i) {
                const wasOpen = tab.model.about.expanded;
                mouseClick(findChild(card, "dedicated-about-header"));
                compare(tab.model.about.expanded, !wasOpen);
                compare(points.visible, !wasOpen);
            }
            compare(tab.model.about.points.rowCount(), 6);
        }

        function test_widthsGiveOneOrTwoColumns() {
            Harness.signInToPanel();
            const navigator = openTab();
            const tab = navigator.currentItem;
            const grid = findChild(tab, "offerGrid");
            tryVerify(() => grid.visible);
            const widths = [[751, 719, 1], [752, 720, 2], [1200, 960, 2]];
            for (const [width, content, columns] of widths) {
                navigator.anchors.fill = undefined;
                navigator.width = width;
                tryCompare(tab.model, "contentWidth", content);
                compare(grid.columns, columns, "at " + width);
                tryCompare(grid, "width", content);
            }
        }

        function test_aMachineBeingSetUpHoldsThePollingUntilItRuns() {
            Harness.signInToPanel();
            Harness.setDedicatedMachines("[" + machine(5, "provisioning",
                '"provisioning":{"started_at":1,"stage":"creating"}') + "]");
            const tab = openTab().currentItem;
            let card = null;
            tryVerify(() => (card = findChild(tab, "machine-5")) !== null);
            tryVerify(() => tab.model.polling && Harness.dedicatedPollInterval() === 15000);
            const before = Harness.dedicatedRequests("/fetch");
            Harness.setDedicatedMachines("[" + machine(5, "active", '"expired_at":4102444800') + "]");
            Harness.advance(15000);
            tryVerify(() => Harness.dedicatedRequests("/fetch") > before);
            tryVerify(() => !tab.model.polling);
            tryCompare(findChild(card, "chipText"), "text", "Running");
        }
    }

    Component {
        id: reasonBox
        DedicatedReasonBox {
            tone: DedicatedTone.Danger
            icon: "error"
            text: "Setup failed."
            actionText: "Contact support"
        }
    }
    Component {
        id: flag
        DedicatedFlag {}
    }
    Component {
        id: steps
        DedicatedProvisionSteps {
            width: 300
        }
    }

    TestCase {
        name: "DedicatedParts"
        when: windowShown

        function test_reasonButtonStandsInlineFrom420() {
            const box = createTemporaryObject(reasonBox, root, {width: 419});
            const inline = findChild(box, "reasonActionInline");
            const below = findChild(box, "reasonActionBelow");
            verify(below.visible && !inline.visible);
            let triggered = 0;
            box.actionTriggered.connect(() => ++triggered);
            mouseClick(below);
            compare(triggered, 1);
            box.width = 420;
            tryVerify(() => inline.visible && !below.visible);
            box.actionText = "";
            verify(!inline.visible && !below.visible);
        }

        function test_flagOrGlobe_data() {
            return [
                {tag: "jp", code: "jp", flag: true},
                {tag: "us with blanks", code: " us ", flag: true},
                {tag: "XX", code: "XX", flag: false},
                {tag: "empty", code: "", flag: false},
                {tag: "none", code: null, flag: false},
            ];
        }
        function test_flagOrGlobe(data) {
            const item = createTemporaryObject(flag, root, {countryCode: data.code, flagWidth: 40});
            compare(item.height, 30);
            compare(findChild(item, "flagImage").visible, data.flag);
            compare(findChild(item, "flagGlobe").visible, !data.flag);
            if (data.flag) {
                tryCompare(findChild(item, "flagImage"), "status", Image.Ready);
            }
        }

        function test_stepsAtInstallingWhenSlow() {
            const list = createTemporaryObject(steps, root, {stage: DedicatedStage.Installing, slow: true});
            compare(list.Accessible.description, "3/4");
            const states = [];
            for (let i = 0; i < 4; ++i) {
                states.push(findChild(list, "step" + i).stepState);
            }
            compare(states, [DedicatedStepState.Done, DedicatedStepState.Done, DedicatedStepState.Current,
                             DedicatedStepState.Todo]);
            const current = findChild(list, "step2");
            compare(current.hint, "This step takes the longest");
            compare(current.markerColor, Theme.tertiary);
            compare(findChild(list, "step3").hint, "");
        }
    }
}
