// The page seams as page models use them: the navigator over the kit's
// Navigator (named routes with arguments, the top route's name, waiting for
// a page, placeholders, every route of the table), the dialogs on the
// root's one-dialog queue and the generic choice, the page's message bar,
// and the kit's pull-to-refresh.
import QtQuick
import QtQuick.Controls.Material
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 640

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: PageFrame {
            id: firstPage
            objectName: "firstPage"
            title: "First"
        }
    }

    Component {
        id: unnamedPage
        PageFrame {
            // The name of a route, yet not pushed as one.
            objectName: "RegisterFragment"
            title: "Unnamed"
        }
    }

    Component {
        id: refreshPage
        PageFrame {
            id: page

            property bool refreshing: false
            property int requests: 0
            readonly property alias spinner: pull

            title: "Refresh"

            ListView {
                id: list
                anchors.fill: parent
                model: 30
                delegate: Text {
                    required property int index
                    height: 40
                    text: "Row " + index
                }
            }
            PullToRefresh {
                id: pull
                target: list
                refreshing: page.refreshing
                onRefreshRequested: ++page.requests
            }
        }
    }

    TestCase {
        name: "PageSeams"
        when: windowShown

        readonly property PageContext context: firstPage.context

        function initTestCase() {
            Harness.addPageRoute("SeamArgumentsPage", Qt.resolvedUrl("SeamArgumentsPage.qml"));
        }

        function init() {
            navigator.popToFirst();
            tryCompare(navigator, "depth", 1);
            tryCompare(navigator, "busy", false);
        }

        function topPage(): PageFrame {
            tryCompare(navigator, "busy", false);
            return navigator.currentItem as PageFrame;
        }

        function findDialog(name) {
            let found = null;
            tryVerify(() => {
                found = findChild(root.Window.contentItem, name);
                return found !== null && found.opened;
            }, 5000, name);
            return found;
        }

        function test_pushGivesTheArgumentsAsRequiredProperties() {
            Harness.push(context, "SeamArgumentsPage", {tradeNo: "T-42", amount: 1500});
            const page = topPage();
            compare(page.objectName, "argumentsPage");
            compare(page.title, "T-42 1500");
            compare(Harness.topRouteName(context), "SeamArgumentsPage");
            verify(Harness.canPop(page.context));
        }

        function test_topRouteNameFollowsThePushedItems() {
            compare(Harness.topRouteName(context), "");
            verify(!Harness.canPop(context));
            Harness.push(context, "RegisterFragment");
            compare(Harness.topRouteName(context), "RegisterFragment");
            // Named by its objectName only: not a route.
            navigator.pushPage(unnamedPage);
            compare(Harness.topRouteName(context), "");
            Harness.push(topPage().context, "ForgetPasswordPage");
            compare(Harness.topRouteName(context), "ForgetPasswordPage");
            Harness.pop(topPage().context);
            compare(Harness.topRouteName(context), "");
            navigator.back();
            compare(Harness.topRouteName(context), "RegisterFragment");
        }

        function test_pushAndWaitEndsWhenThePageGoes() {
            const ended = Harness.waitsEnded;
            Harness.pushAndWait(context, "LoginFragment");
            compare(Harness.topRouteName(context), "LoginFragment");
            compare(Harness.waitsEnded, ended);
            navigator.back();
            tryCompare(Harness, "waitsEnded", ended + 1);

            // Two pages waited for, both gone with popToFirst.
            Harness.pushAndWait(context, "OrderRecordPage");
            Harness.pushAndWait(topPage().context, "PurchasePaymentPage");
            compare(navigator.depth, 3);
            Harness.popToFirst(topPage().context);
            tryCompare(Harness, "waitsEnded", ended + 3);
            compare(navigator.depth, 1);
        }

        function test_aRouteWithoutAViewOpensAPlaceholderTitledWithItsName() {
            // Every route of the table has its view now: only a name the
            // table lacks is left.
            const name = "NoSuchRoute";
            Harness.push(context, name);
            const page = topPage();
            compare(page.objectName, "routePlaceholder");
            compare(page.title, name);
            compare(Harness.topRouteName(context), name);
            navigator.back();
            tryCompare(navigator, "depth", 1);
        }

        function test_everyRouteOfTheTableLoads() {
            const names = Harness.pageRouteNames();
            for (const name of ["payment-webview", "DedicatedMachinePage", "DedicatedBuyPage", "OrderRecordPage",
                                "PurchasePaymentPage", "SupportChatPage", "DedicatedLoginPage",
                                "LoginFragment", "RegisterFragment", "ForgetPasswordPage", "UserInfoPage", "FaqPage", "RechargeCardPage", "RefererPage"]) {
                verify(names.includes(name), name);
            }
            for (const name of names) {
                // The gateway page needs the web engine, prepared before
                // the application; its own program tests it under a
                // window system (tests/views/webview).
                if (name === "payment-webview") {
                    continue;
                }
                Harness.push(context, name);
                verify(topPage() !== null, name);
                compare(Harness.topRouteName(context), name);
                Harness.pop(topPage().context);
                tryCompare(navigator, "depth", 1);
            }
            const dialogs = Harness.dialogRouteNames();
            for (const name of ["ChoiceDialog", "PlanSyncDialog", "GiftCardPreviewDialog", "RechargeCardCreatedDialog",
                                "DedicatedTermsSheet", "DedicatedRenewSheet",
                                "DedicatedRefundSheet", "DedicatedFoundOrderDialog", "DedicatedChangeIpDialog"]) {
                verify(dialogs.includes(name), name);
            }
            for (const name of dialogs) {
                // The sync dialog takes the payment's completion as its
                // model, the created card's dialog the recharge page's, the
                // dedicated sheets and dialogs the dedicated pages' models:
                // their own tests open them.
                if (name === "PlanSyncDialog" || name === "RechargeCardCreatedDialog" || name.startsWith("Dedicated")) {
                    continue;
                }
                const ended = Harness.dialogsEnded;
                Harness.openDialog(context, name);
                const view = name === "ChoiceDialog" ? "choiceDialog"
                           : name === "GiftCardPreviewDialog" ? "giftCardPreviewDialog" : "routePlaceholderDialog";
                verify(findDialog(view) !== null, name);
                Harness.closeDialog();
                tryCompare(Harness, "dialogsEnded", ended + 1);
            }
        }

        function test_aDialogEndsOnClose() {
            const ended = Harness.dialogsEnded;
            Harness.openDialog(context, "NoSuchDialog");
            const dialog = findDialog("routePlaceholderDialog");
            compare(dialog.title, "NoSuchDialog");
            Harness.closeDialog();
            tryCompare(Harness, "dialogsEnded", ended + 1);
            tryVerify(() => findChild(root.Window.contentItem, "routePlaceholderDialog") === null);
        }

        function test_aChoiceEndsWithTheKeyOfThePressedAction() {
            const ended = Harness.dialogsEnded;
            Harness.askChoice(context);
            const dialog = findDialog("choiceDialog");
            compare(dialog.title, "Unpaid order");
            const pay = findChild(dialog.footer, "choice_goPay");
            compare(pay.text, "Pay now");
            // The error tone shows in the label's colour, the others in the accent.
            compare(findChild(findChild(dialog.footer, "choice_cancelContinue"), "kitButtonLabel").color, Theme.error);
            compare(findChild(pay, "kitButtonLabel").color, Theme.primary);
            mouseClick(pay);
            tryCompare(Harness, "dialogsEnded", ended + 1);
            compare(Harness.lastChoice, "goPay");
        }

        function test_escapeLeavesAChoiceWithoutAnAnswer() {
            const ended = Harness.dialogsEnded;
            Harness.askChoice(context);
            findDialog("choiceDialog");
            keyClick(Qt.Key_Escape);
            tryCompare(Harness, "dialogsEnded", ended + 1);
            compare(Harness.lastChoice, "");
        }

        function test_aDialogEndsWhenItsModelGoes() {
            const ended = Harness.dialogsEnded;
            Harness.askChoice(context);
            findDialog("choiceDialog");
            Harness.destroyDialogModel();
            tryCompare(Harness, "dialogsEnded", ended + 1);
            compare(Harness.lastChoice, "");
            verify(findChild(root.Window.contentItem, "choiceDialog") === null);
        }

        function test_dialogsWaitTheirTurnOnTheRootsQueue() {
            const ended = Harness.dialogsEnded;
            Harness.openDialog(context, "NoSuchDialog");
            findDialog("routePlaceholderDialog");
            Harness.askChoice(context);
            compare(findChild(root.Window.contentItem, "choiceDialog"), null);
            mouseClick(findChild(findDialog("routePlaceholderDialog").footer, "closeButton"));
            tryCompare(Harness, "dialogsEnded", ended + 1);
            const choice = findDialog("choiceDialog");
            mouseClick(findChild(choice.footer, "choice_cancel"));
            tryCompare(Harness, "dialogsEnded", ended + 2);
            compare(Harness.lastChoice, "cancel");
        }

        function test_messagesShowOneAtATimeForAboutFourSeconds() {
            const bar = findChild(firstPage, "messageBar");
            verify(!bar.visible);
            Harness.showMessage(context, "Saved", false);
            Harness.showMessage(context, "Registration failed", true);
            verify(bar.visible);
            compare(findChild(bar, "messageText").text, "Saved");
            compare(bar.color, Theme.inverseSurface);
            Harness.advance(3900);
            compare(findChild(bar, "messageText").text, "Saved");
            Harness.advance(100);
            compare(findChild(bar, "messageText").text, "Registration failed");
            compare(bar.color, Theme.error);
            Harness.advance(4000);
            verify(!bar.visible);
        }

        function test_aPagePoppedDuringAWaitDropsItsMessage() {
            const ended = Harness.waitsEnded;
            Harness.pushAndWait(context, "RegisterFragment");
            const page = topPage();
            Harness.showMessageAfterWait(page.context, "Registration successful, please sign in");
            navigator.back();
            tryCompare(Harness, "waitsEnded", ended + 1);
            verify(!Harness.finishWait());
            verify(!findChild(firstPage, "messageBar").visible);
        }

        function test_pullingPastTheTopOrF5AsksForARefresh() {
            navigator.pushPage(refreshPage);
            const page = topPage();
            compare(page.spinner.visible, false);
            mouseDrag(page, page.width / 2, 100, 0, 300);
            tryCompare(page, "requests", 1);
            keyClick(Qt.Key_F5);
            compare(page.requests, 2);
            page.refreshing = true;
            tryVerify(() => page.spinner.visible);
            keyClick(Qt.Key_F5);
            compare(page.requests, 2);
            page.refreshing = false;
            tryCompare(page.spinner, "visible", false);
        }
    }
}
