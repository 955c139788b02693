// The signed-in account: the account from the panel, the settings, the
// top-up's amount rule and the sign-out question, declined.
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

    TestCase {
        name: "UserInfoContent"
        when: windowShown

        function cleanupTestCase() {
            Harness.setAccessToken("");
        }

        function test_theAccountItsSettingsTopUpAndSignOutQuestion() {
            Harness.setAccessToken("access-token");
            navigator.pushPage(accountPage);
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            tryCompare(findChild(page, "accountEmail"), "text", "user@example.com", 5000);
            compare(findChild(page, "avatarLetter").text, "U");

            // Settings open from the header; the switch shows the held value.
            verify(!findChild(page, "accountSettings").visible);
            mouseClick(findChild(page, "toggleSettings"));
            verify(findChild(page, "accountSettings").visible);
            tryCompare(findChild(page, "setting_remind_expire"), "checked", true, 5000);

            // Too small an amount is refused before anything is sent.
            mouseClick(findChild(page, "toggleTopUp"));
            const orders = Harness.panelRequests("/api/v1/user/order/save");
            findChild(page, "topUpAmount").text = "9.99";
            mouseClick(findChild(page, "topUp"));
            tryCompare(findChild(page, "messageText"), "text", "Top-up amount must be at least 10 CNY");
            compare(Harness.panelRequests("/api/v1/user/order/save"), orders);

            // The account's sync raises the harness's "Sign-in reminder" on
            // the root; it takes the dialog turn first.
            if (Root.dialogOpen) {
                Root.dismissDialog();
            }
            tryCompare(Root, "dialogOpen", false);

            // Declined, the sign-out changes nothing (once the message is
            // gone from over the button).
            Harness.advance(4000);
            tryCompare(findChild(page, "messageBar"), "visible", false);
            const list = findChild(page, "accountList");
            list.contentY = Math.max(0, list.contentHeight - list.height);
            const signOut = findChild(page, "signOut");
            compare(signOut.text, "Log out");
            mouseClick(signOut);
            let dialog = null;
            tryVerify(() => {
                dialog = findChild(root.Window.contentItem, "choiceDialog");
                return dialog !== null && dialog.opened;
            }, 5000);
            compare(dialog.title, "Log out?");
            mouseClick(findChild(dialog.footer, "choice_cancel"));
            tryVerify(() => findChild(root.Window.contentItem, "choiceDialog") === null, 5000);
            compare(findChild(page, "accountEmail").text, "user@example.com");
        }
    }
}
