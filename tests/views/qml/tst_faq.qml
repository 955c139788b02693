// The FAQ page: nine closed questions in order, answers that open on
// their own, closed again on a new visit, and the way to support.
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
        name: "FaqPage"
        when: windowShown

        function openPage() {
            Harness.push(firstPage.context, "FaqPage");
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            compare(page.objectName, "faqPage");
            compare(page.title, "FAQ");
            return page;
        }

        function card(page, row) {
            let found = null;
            tryVerify(() => {
                found = findChild(page, "faqCard_" + row);
                return found !== null;
            }, 5000, "card " + row);
            return found;
        }

        function init() {
            navigator.popToFirst();
            tryCompare(navigator, "busy", false);
        }

        function test_questionsOpenOnTheirOwnAndCloseWithThePage() {
            let page = openPage();
            verify(findChild(page, "faqCard_8") !== null);
            compare(findChild(page, "faqCard_9"), null);
            compare(findChild(card(page, 0), "faqQuestion").text,
                    "What if I can't access the internet after quitting the proxy client?");
            compare(findChild(card(page, 8), "faqQuestion").text, "How do I use a coupon code?");
            for (let row = 0; row < 9; ++row) {
                verify(!findChild(card(page, row), "faqAnswer").visible, "closed " + row);
            }

            mouseClick(findChild(card(page, 2), "faqToggle"));
            const answer = findChild(card(page, 2), "faqAnswer");
            verify(answer.visible);
            verify(answer.text.startsWith("We do not offer refunds."));
            mouseClick(findChild(card(page, 3), "faqToggle"));
            verify(findChild(card(page, 3), "faqAnswer").visible);
            verify(findChild(card(page, 2), "faqAnswer").visible);
            mouseClick(findChild(card(page, 2), "faqToggle"));
            verify(!findChild(card(page, 2), "faqAnswer").visible);
            verify(findChild(card(page, 3), "faqAnswer").visible);

            navigator.back();
            tryCompare(navigator, "depth", 1);
            page = openPage();
            verify(!findChild(card(page, 3), "faqAnswer").visible);
        }

        function test_contactSupportOpensTheChatAboveTheFaq() {
            const page = openPage();
            const button = findChild(page, "contactSupport");
            compare(button.text, "Contact support");
            const icon = findChild(button, "contactSupportIcon");
            verify(icon !== null && icon.visible);
            compare(icon.name, "chat");
            verify(icon.width > 0);
            mouseClick(button);
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);
            compare(Harness.topRouteName(firstPage.context), "SupportChatPage");
            navigator.back();
            tryCompare(navigator, "depth", 2);
            compare(Harness.topRouteName(firstPage.context), "FaqPage");
        }
    }
}
