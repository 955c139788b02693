import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 800
    height: 600

    RootDialog {
        id: dialog
        anchors.centerIn: parent
    }

    LanguageChoice {
        id: language
    }

    TestCase {
        name: "ReloginPrompt"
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

        function cleanup() {
            if (dialog.opened) {
                Root.dismissDialog();
            }
            tryCompare(dialog, "visible", false);
            if (language.locale !== "") {
                language.choose("");
            }
        }

        function test_thePromptHasItsOwnTitleAndActions_data() {
            return [
                { tag: "en", locale: "en", title: "Sign-in reminder", heading: "Sign-in required",
                  later: "Later", again: "Sign in again" },
                { tag: "zh_CN", locale: "zh_CN", title: "登录提醒", heading: "需要重新登录",
                  later: "稍后再说", again: "重新登录" },
            ];
        }

        function test_thePromptHasItsOwnTitleAndActions(data) {
            language.choose(data.locale);
            const reason = "Subscription details are invalid. Please sign in again to sync your subscription.";
            Harness.promptRelogin(reason);
            tryCompare(dialog, "opened", true);
            compare(dialog.title, data.title);
            compare(itemNamed(dialog.contentItem, "dialogHeading").text, data.heading);
            verify(itemNamed(dialog.contentItem, "dialogIconTile").visible);
            const lines = Root.dialogLines;
            compare(lines.length, 1);
            compare(lines[0], reason);
            compare(itemNamed(dialog.footer, "dialogCancel").text, data.later);
            compare(itemNamed(dialog.footer, "dialogConfirm").text, data.again);
        }

        function test_eachActionClosesThePromptAndOnlySignInAgainOpensTheAccountPage_data() {
            return [
                { tag: "later", button: "dialogCancel", page: "dashboard" },
                { tag: "signInAgain", button: "dialogConfirm", page: "userInfo" },
            ];
        }

        function test_eachActionClosesThePromptAndOnlySignInAgainOpensTheAccountPage(data) {
            Controller.toPage(Page.Dashboard);
            tryCompare(AppState, "currentPageLabel", "dashboard");
            Harness.promptRelogin("Reason");
            tryCompare(dialog, "opened", true);
            mouseClick(itemNamed(dialog.footer, data.button));
            tryCompare(dialog, "visible", false);
            compare(Root.dialogOpen, false);
            tryCompare(AppState, "currentPageLabel", data.page);
            Controller.toPage(Page.Dashboard);
        }
    }
}
