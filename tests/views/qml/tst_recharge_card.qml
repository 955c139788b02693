// The recharge card page from the account's entry: a recharge code
// redeemed, a gift card previewed then cancelled and confirmed, a card
// created with its dialog, whose copy actions keep it open.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 760

    Component {
        id: accountPage
        PageFrame {
            id: frame
            title: "Account"
            UserInfoContent {
                anchors.fill: parent
                context: frame.context
            }
        }
    }

    Navigator {
        id: navigator
        anchors.fill: parent
    }

    // The navigation's account icon, which carries the same dot.
    NavigationIcon {
        id: accountIcon
        icon: "person"
        page: Page.UserInfo
    }

    TestCase {
        name: "RechargeCardPage"
        when: windowShown

        function cleanupTestCase() {
            Harness.setAccessToken("");
        }

        // The account's sync may raise the harness's sign-in reminder on
        // the root; it takes the dialog turn first.
        function dismissRootDialog() {
            if (Root.dialogOpen) {
                Root.dismissDialog();
            }
            tryCompare(Root, "dialogOpen", false);
        }

        function openedDialog(name) {
            let dialog = null;
            tryVerify(() => {
                dialog = findChild(root.Window.contentItem, name);
                return dialog !== null && dialog.opened;
            }, 5000, name);
            return dialog;
        }

        function dialogGone(name) {
            tryVerify(() => findChild(root.Window.contentItem, name) === null, 5000, name + " closed");
        }

        // Waits for the text on the page's bar, then lets it go.
        function expectMessage(page, text) {
            tryCompare(page.context.messages, "currentText", text, 5000);
            Harness.advance(4000);
        }

        function scrollTo(page, name) {
            const list = findChild(page, "rechargeList");
            const item = findChild(page, name);
            list.contentY = Math.max(0, Math.min(item.mapToItem(list.contentItem, 0, 0).y - 40,
                                                 list.contentHeight - list.height));
            return item;
        }

        function openFromTheAccount() {
            const account = navigator.currentItem;
            // The entry says what the page offers and that it opens one.
            const subtitle = findChild(account, "rechargeCardsSubtitle");
            verify(subtitle !== null && subtitle.visible);
            compare(subtitle.text, "Create cards for friends, or redeem a code");
            verify(findChild(account, "rechargeCardsChevron").visible);
            mouseClick(findChild(account, "openRechargeCards"));
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            compare(page.objectName, "rechargeCardPage");
            compare(page.title, "Recharge Card");
            // The panel's cards arrive; the unknown one has no actions.
            tryVerify(() => findChild(page, "card_2") !== null, 5000);
            compare(findChild(findChild(page, "card_2"), "cardStatus").text, "-");
            verify(!findChild(findChild(page, "card_2"), "cardCopyCode").visible);
            verify(findChild(findChild(page, "card_0"), "cardCopyCode").visible);
            verify(!findChild(page, "noCards").visible);
            return page;
        }

        // Every test starts on the signed-in account.
        function init() {
            Harness.setAccessToken("access-token");
            if (navigator.depth === 0) {
                navigator.pushPage(accountPage);
            } else {
                navigator.popToFirst();
            }
            tryCompare(navigator, "depth", 1);
            tryCompare(navigator, "busy", false);
            tryCompare(findChild(navigator.currentItem, "accountEmail"), "text", "user@example.com", 5000);
            dismissRootDialog();
        }

        function test_redeemAndCreateFromTheAccount() {
            const page = openFromTheAccount();

            // A recharge code, typed in lower case.
            const code = scrollTo(page, "redeemCode");
            const recharges = Harness.panelRequests("/api/v1/user/recharge-card/redeem");
            mouseClick(findChild(page, "redeemCard"));
            expectMessage(page, "Enter a code");
            code.text = " rcabcdefgh23456789 ";
            mouseClick(findChild(page, "redeemCard"));
            expectMessage(page, "Redeemed — ¥50 added to your balance");
            compare(Harness.panelRequests("/api/v1/user/recharge-card/redeem"), recharges + 1);
            compare(code.text, "");

            // A gift card: the preview, cancelled, sends nothing.
            const gifts = Harness.panelRequests("/api/v1/user/gift-card/redeem");
            code.text = "gift-1";
            mouseClick(findChild(page, "redeemCard"));
            let preview = openedDialog("giftCardPreviewDialog");
            compare(preview.title, "Spring gift");
            compare(findChild(preview.contentItem, "giftReward_1").text, "Traffic +10 GB");
            mouseClick(findChild(preview.footer, "giftCancel"));
            dialogGone("giftCardPreviewDialog");
            tryCompare(findChild(page, "redeemCard"), "enabled", true);
            compare(Harness.panelRequests("/api/v1/user/gift-card/redeem"), gifts);
            compare(code.text, "gift-1");
            // Confirmed, it is redeemed.
            mouseClick(findChild(page, "redeemCard"));
            preview = openedDialog("giftCardPreviewDialog");
            mouseClick(findChild(preview.footer, "giftConfirm"));
            dialogGone("giftCardPreviewDialog");
            expectMessage(page, "Redeemed: Balance +¥10 · Subscription +30 days · Traffic +10 GB · Device limit +1 · "
                          + "Monthly traffic reset · New plan (30 days)");
            compare(Harness.panelRequests("/api/v1/user/gift-card/redeem"), gifts + 1);
            compare(code.text, "");

            // A card: the created dialog, which the copy actions keep open.
            const faceValue = scrollTo(page, "faceValue");
            compare(faceValue.placeholderText, "Face value (CNY) 1 ~ 350");
            faceValue.text = "50";
            mouseClick(findChild(page, "createCard"));
            const created = openedDialog("rechargeCardCreatedDialog");
            compare(faceValue.text, "");
            compare(findChild(created.contentItem, "createdCode").text, "RCABCDEFGH23456789");
            compare(findChild(created.contentItem, "createdLine").text, "Your redeem code · ¥50");
            mouseClick(findChild(created.footer, "createdCopyCode"));
            expectMessage(page, "Code copied");
            compare(Harness.shares[Harness.shares.length - 1], "copy: RCABCDEFGH23456789");
            verify(created.opened);
            mouseClick(findChild(created.footer, "createdCopyLink"));
            expectMessage(page, "Share link copied");
            verify(Harness.shares[Harness.shares.length - 1].endsWith("/#/recharge-card?redeem=RCABCDEFGH23456789"));
            verify(created.opened);
            mouseClick(findChild(created.footer, "createdConfirm"));
            dialogGone("rechargeCardCreatedDialog");
            tryCompare(findChild(page, "createCard"), "enabled", true);
        }

        function test_theRulesOpenAndTheAccountShowsItsHelpAndSupport() {
            const account = navigator.currentItem;

            // The support entry's dot, and the account icon's, follow the
            // support center.
            const badge = findChild(account, "supportUnreadBadge");
            const iconDot = findChild(accountIcon, "support-unread-dot");
            for (const unread of [false, true, false]) {
                Harness.setSupportUnread(unread);
                compare(badge.visible, unread);
                compare(iconDot.visible, unread);
            }

            // Auto-renewal's help, closed by its one button.
            mouseClick(findChild(account, "toggleSettings"));
            const helpButton = findChild(account, "autoRenewHelp");
            tryCompare(helpButton, "visible", true);
            // Clicked once the opened settings are laid out.
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            account.Window.window.update();
            waitForRendering(account);
            mouseClick(helpButton);
            const help = openedDialog("choiceDialog");
            compare(help.title, "About auto-renewal");
            mouseClick(findChild(help.footer, "choice_confirm"));
            dialogGone("choiceDialog");

            mouseClick(findChild(account, "openRechargeCards"));
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            verify(!findChild(page, "rules").visible);
            mouseClick(findChild(page, "toggleRules"));
            verify(findChild(page, "rules").visible);
            verify(findChild(page, "createCard").enabled);
            verify(!findChild(page, "cardsDisabled").visible);
        }
    }
}
