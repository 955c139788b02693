// The account entry on the harness: signed out, the shell's account entry
// shows the sign-in form; typing and Enter sign in against the fake panel
// and the shell lands on the dashboard; the links push registration and
// reset and their back buttons return; the dedicated tab's sign-in page
// has a back button; a trial sign-in lands on the plans asking the panel
// for each thing once.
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

        // A trial plan lands on the purchase page, and the sign-in asks the
        // panel for each thing once: the pages already made stay as the
        // signed-in entries come, so none of them fetches again.
        function test_6_aTrialSignInLandsOnThePlansAskingForEachThingOnce() {
            Harness.answerPanel("GET", "/api/v1/user/getSubscribe", JSON.stringify({
                status: "success", message: "", data: {
                    plan_id: 3, token: "sub-token-3", expired_at: 1798761600, u: 0, d: 0,
                    transfer_enable: 10737418240, email: "user@example.com",
                    uuid: "0d3c2f7e-5a41-4b8e-9c55-6f0e4a1b2c3d",
                    plan: { id: 3, group_id: 1, transfer_enable: 10, name: "Free Trial",
                            prices: { monthly: null, quarterly: null, yearly: null, onetime: null },
                            sell: 0, speed_limit: null, device_limit: 1, show: false, sort: 1, renew: false,
                            content: "", reset_traffic_method: null, capacity_limit: null,
                            created_at: 1700000000, updated_at: 1700000100 },
                    subscribe_url: "", reset_day: 1 } }));
            const paths = ["/api/v1/user/info", "/api/v1/user/getSubscribe", "/api/v1/user/plan/fetch"];
            const form = openEntry();
            verify(Harness.waitForRest());
            const before = paths.map(path => Harness.panelRequests(path));
            const email = findChild(form, "loginEmailInput");
            email.forceActiveFocus();
            email.selectAll();
            keyClick(Qt.Key_Delete);
            for (const key of "user@example.com") {
                keyClick(key);
            }
            keyClick(Qt.Key_Return);
            for (const key of "secret") {
                keyClick(key);
            }
            keyClick(Qt.Key_Return);
            tryCompare(AppState, "currentPageLabel", "purchase", 15000);
            verify(Harness.waitForRest());
            for (let i = 0; i < paths.length; ++i) {
                compare(Harness.panelRequests(paths[i]) - before[i], 1, paths[i]);
            }
        }
    }
}
