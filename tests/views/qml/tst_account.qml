// The account entry on the harness: signed out, the shell's account entry
// shows the sign-in form; typing and Enter sign in against the fake panel
// and the shell lands on the dashboard; the links push registration and
// reset and their back buttons return; the dedicated tab's sign-in page
// has a back button.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 1100
    height: 760

    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: appNavigator
        anchors.fill: parent
        initialItem: HomePage {}
    }

    TestCase {
        name: "AccountEntry"
        when: windowShown

        readonly property HomePage home: appNavigator.currentItem as HomePage

        function openEntry(): Item {
            Controller.toPage(Page.UserInfo);
            tryCompare(AppState, "currentPageLabel", "userInfo");
            tryVerify(() => findChild(home, "loginFragment") !== null);
            const form = findChild(home, "loginFragment");
            tryCompare(form, "visible", true);
            return form;
        }

        function navigatorOfEntry(): Navigator {
            return findChild(home, "navigator_userInfo") as Navigator;
        }

        function init() {
            Harness.signOut();
        }

        // A sign-in whose profile cannot be downloaded leaves the re-login
        // prompt on the root's queue: closed, so later tests find it free.
        function cleanup() {
            tryVerify(() => {
                if (Root.dialogOpen) {
                    Root.dismissDialog();
                }
                return !Root.dialogOpen;
            });
            Harness.signOut();
        }

        function test_1_signedOutTheEntryShowsTheForm() {
            const form = openEntry();
            verify(findChild(form, "loginEmailInput") !== null);
            verify(findChild(form, "loginButton").enabled);
            compare(findChild(form, "loginError").visible, false);
        }

        function test_2_anInvalidAddressIsShownUnderTheField() {
            const form = openEntry();
            const email = findChild(form, "loginEmailInput");
            email.forceActiveFocus();
            email.selectAll();
            keyClick(Qt.Key_Delete);
            keyClick(Qt.Key_A);
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Return);
            tryCompare(findChild(form, "loginEmailError"), "text", Tr.t("loginEmailInvalid"));
        }

        function test_3_linksPushRegistrationAndResetAndBackReturns() {
            const form = openEntry();
            const navigator = navigatorOfEntry();
            mouseClick(findChild(form, "registerLink"));
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            const register = navigator.currentItem;
            compare(register.objectName, "registerFragment");
            tryCompare(findChild(register, "configSpinner"), "visible", false);
            compare(findChild(register, "registerDomain").currentText, "@gmail.com");
            mouseClick(findChild(register, "backToLogin"));
            tryVerify(() => navigator.depth === 1 && !navigator.busy);

            mouseClick(findChild(form, "forgotPasswordLink"));
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            const reset = navigator.currentItem;
            compare(reset.objectName, "forgetPasswordPage");
            compare(findChild(reset, "sendCode").enabled, false);
            mouseClick(findChild(reset, "leading"));
            tryVerify(() => navigator.depth === 1 && !navigator.busy);
        }

        function test_4_dedicatedLoginPageHasABackButton() {
            openEntry();
            const navigator = navigatorOfEntry();
            Harness.push(findChild(home, "loginFragment").context, "DedicatedLoginPage");
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            const page = navigator.currentItem;
            compare(page.objectName, "dedicatedLoginPage");
            verify(findChild(page, "loginEmailInput") !== null);
            const back = findChild(page, "leading");
            verify(back !== null && back.visible);
            mouseClick(back);
            tryVerify(() => navigator.depth === 1 && !navigator.busy);
        }

        function test_5_typingAndEnterSignInAndLandOnTheDashboard() {
            const form = openEntry();
            const email = findChild(form, "loginEmailInput");
            email.forceActiveFocus();
            email.selectAll();
            keyClick(Qt.Key_Delete);
            for (const key of "user@example.com") {
                keyClick(key);
            }
            keyClick(Qt.Key_Return);
            verify(findChild(form, "loginPasswordInput").activeFocus);
            for (const key of "secret") {
                keyClick(key);
            }
            keyClick(Qt.Key_Return);
            tryCompare(AppState, "currentPageLabel", "dashboard", 15000);
        }
    }
}
