// The support chat page on the ticket desk: the sign-in card and signing
// in, sending with Enter, attaching with a failed upload retried, Ctrl+V of
// a picture or of text, and opening and saving a file support sent.
import QtQuick
import QtQuick.Controls.Material
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 1100
    height: 760

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: PageFrame {
            id: firstPage
            title: "First"
        }
    }

    TestCase {
        name: "SupportChat"
        when: windowShown

        function init() {
            navigator.popToFirst();
            tryCompare(navigator, "depth", 1);
            tryCompare(navigator, "busy", false);
            Harness.signInSupport(false);
            Harness.resetSupport();
        }

        function cleanupTestCase() {
            navigator.popToFirst();
            Harness.signInSupport(false);
            Harness.resetSupport();
        }

        function named(name) {
            let found = null;
            tryVerify(() => {
                found = findChild(navigator.currentItem, name);
                return found !== null && found.visible;
            }, 5000, name);
            return found;
        }

        function openChat() {
            Harness.push(firstPage.context, "SupportChatPage");
            tryCompare(navigator, "busy", false);
            compare(navigator.currentItem.objectName, "SupportChatPage");
            return navigator.currentItem;
        }

        // Signed in with one ticket, the chat open and showing its messages.
        function openConversation(texts) {
            Harness.signInSupport(true);
            const ticket = Harness.addSupportTicket("Help", texts, true);
            const page = openChat();
            tryCompare(page.model.timeline, "count", texts.length + 1, 5000);
            return { page: page, ticket: ticket };
        }

        function test_signedOutShowsTheSignInCardUntilTheUserSignsIn() {
            const page = openChat();
            const card = named("support-login-required");
            verify(!findChild(page, "support-input").visible);
            verify(!findChild(page, "support-list").visible);

            mouseClick(named("support-login-action"));
            tryCompare(navigator, "busy", false);
            compare(Harness.topRouteName(firstPage.context), "DedicatedLoginPage");

            Harness.signInSupport(true);
            tryCompare(navigator, "currentItem", page);
            tryCompare(card, "visible", false);
            // No ticket yet: the welcome card with its topics.
            named("support-empty-state");
            named("support-input");
        }

        function test_enterSendsAndShiftEnterBreaksTheLine() {
            const chat = openConversation(["Hello"]);
            const input = named("support-input");
            mouseClick(input);
            keyClick(Qt.Key_A);
            keyClick(Qt.Key_Return, Qt.ShiftModifier);
            keyClick(Qt.Key_B);
            compare(input.text, "a\nb");
            keyClick(Qt.Key_Return);
            compare(input.text, "");
            tryVerify(() => Harness.supportMessages().indexOf("me: a\nb") >= 0, 5000,
                      JSON.stringify(Harness.supportMessages()));
            compare(Harness.supportMessages().length, 2);
            // Enter on an empty input sends nothing.
            keyClick(Qt.Key_Return);
            compare(input.text, "");
            compare(Harness.supportMessages().length, 2);
        }

        function test_aFailedUploadShowsRetryOnItsTileAndRetriesThere() {
            const chat = openConversation(["Hello"]);
            const panels = Harness.openPanels;
            Harness.failNextSupportUpload(500);
            Harness.setPickedFiles([Harness.writeScratchFile("notes.txt", 100)]);
            mouseClick(named("support-attach"));
            tryCompare(Harness, "openPanels", panels + 1);
            tryCompare(chat.page.model.drafts, "count", 1);
            const strip = named("support-draft-strip");
            let retry = null;
            tryVerify(() => {
                const tile = strip.itemAtIndex(0);
                retry = tile ? findChild(tile, "support-draft-retry-" + tile.localId) : null;
                return retry !== null && retry.visible;
            }, 5000, "the failed tile");
            mouseClick(retry);
            tryCompare(retry, "visible", false, 5000);
            tryVerify(() => findChild(navigator.currentItem, "support-send").enabled, 5000);
            mouseClick(named("support-send"));
            tryVerify(() => Harness.supportMessages().indexOf("me:  [1]") >= 0, 5000);
            tryCompare(chat.page.model.drafts, "count", 0);
        }

        function test_ctrlVAddsAPictureAsADraftOrPastesTextIntoTheFocusedInput() {
            const chat = openConversation(["Hello"]);
            const input = named("support-input");

            // A picture while the input is not focused.
            Harness.clipboardImage();
            chat.page.forceActiveFocus();
            verify(!input.activeFocus);
            keyClick(Qt.Key_V, Qt.ControlModifier);
            tryCompare(chat.page.model.drafts, "count", 1, 5000);

            // Text into the focused input.
            Harness.clipboardText("pasted");
            mouseClick(input);
            keyClick(Qt.Key_V, Qt.ControlModifier);
            tryCompare(input, "text", "pasted");
            compare(chat.page.model.drafts.count, 1);

            // Ctrl+Shift+V is the input's own.
            verify(!chat.page.model.isImagePaste(Qt.Key_V, Qt.ControlModifier | Qt.ShiftModifier));
        }

        function test_aFileSupportSentOpensAndSaves() {
            const chat = openConversation(["Hello"]);
            const body = "%PDF-1.4 support report";
            const id = Harness.supportSendsFile(chat.ticket, "Here it is", "report.pdf", "file", "application/pdf", body);
            const file = named("support-att-" + id);

            const menu = findChild(file, "support-att-menu");
            mouseClick(findChild(file, "support-att-tap"));
            tryCompare(menu, "opened", true);
            compare(menu.itemAt(0).objectName, "support-att-open");
            mouseClick(menu.itemAt(0));
            tryVerify(() => Harness.openedUrls.length === 1, 5000);
            verify(Harness.openedUrls[0].endsWith("/report.pdf"), Harness.openedUrls[0]);
            verify(Harness.openedUrls[0].indexOf("/support/") > 0, Harness.openedUrls[0]);

            const target = Harness.writeScratchFile("saved.pdf", 0);
            Harness.setSaveTarget(target);
            tryCompare(menu, "visible", false);
            mouseClick(findChild(file, "support-att-tap"));
            tryCompare(menu, "opened", true);
            mouseClick(menu.itemAt(1));
            tryVerify(() => Harness.saveNames.length === 1, 5000);
            compare(Harness.saveNames[0], "report.pdf");
            tryVerify(() => Harness.fileContents(target) === body, 5000);
        }
    }
}
