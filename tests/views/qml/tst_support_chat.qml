// The support chat page on the ticket desk: the sign-in card and signing
// in, signing out while it shows, the chat running only while the
// application is active, sending with Enter, the topic chips, ending the
// conversation and an end that fails, the offline strip, the new-messages button, a short history that keeps
// loading, attaching with a failed upload retried and the intake limits,
// dropping and pasting files, images shown from the cache, opening and
// saving a file support sent and a failed download; the unread dot;
// support's avatar in the theme's colours.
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

    // An item dragged inside the application, carrying a list of files.
    Item {
        id: dragged
        width: 10
        height: 10
        property string uris
        Drag.dragType: Drag.Internal
        Drag.keys: ["text/uri-list"]
        Drag.mimeData: ({ "text/uri-list": dragged.uris })
    }

    SupportUnreadBadge {
        id: badge
    }

    // Support's avatar on its own, over the page.
    Component {
        id: looseAvatar
        SupportAvatar {
        }
    }

    // The chat's list on its own, for a page's model.
    Component {
        id: looseList
        SupportTimelineList {
        }
    }

    TestCase {
        name: "SupportChat"
        when: windowShown

        function init() {
            Harness.holdClock(false);
            Harness.runSupportUnread(false);
            navigator.popToFirst();
            tryCompare(navigator, "depth", 1);
            tryCompare(navigator, "busy", false);
            Harness.signInSupport(false);
            Harness.resetSupport();
        }

        function cleanupTestCase() {
            Harness.announceApplicationState(Qt.ApplicationActive);
            Harness.runSupportUnread(false);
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

        // The message bubbles the list shows now.
        function shownMessages(page) {
            const list = findChild(page, "support-list");
            let count = 0;
            const rows = list.contentItem.children;
            for (let i = 0; i < rows.length; ++i) {
                if (findChild(rows[i], "support-bubble") !== null) {
                    ++count;
                }
            }
            return count;
        }

        function messageBarText(page) {
            const bar = findChild(page, "messageBar");
            return bar.visible ? findChild(bar, "messageText").text : "";
        }

        function test_aTopicChipReplacesTheTypedTextAndSendsNothing() {
            Harness.signInSupport(true);
            const page = openChat();
            named("support-empty-state");
            const input = named("support-input");
            mouseClick(input);
            keyClick(Qt.Key_X);
            page.forceActiveFocus();
            mouseClick(named("support-topic-payment"));
            compare(input.text, "Payment or order issue");
            compare(input.cursorPosition, input.text.length);
            verify(input.activeFocus);
            compare(Harness.supportMessages().length, 0);
            compare(Harness.supportRequests("save"), 0);
        }

        function test_endingTheConversationAsksFirstAndThenClosesIt() {
            const chat = openConversation(["Hello"]);
            compare(named("support-header-status").text, "Waiting for support to reply");
            const findDialog = () => findChild(root.Window.contentItem, "choiceDialog");
            // The desk counts the requests of earlier tests too.
            const closes = Harness.supportRequests("close");
            for (const answer of ["cancel", "confirm"]) {
                mouseClick(named("support-menu-end"));
                mouseClick(named("support-menu-end-item"));
                let dialog = null;
                tryVerify(() => (dialog = findDialog()) !== null && dialog.opened, 5000, "the question");
                mouseClick(findChild(dialog.footer, "choice_" + answer));
                tryVerify(() => findDialog() === null, 5000);
                if (answer === "cancel") {
                    compare(Harness.supportRequests("close"), closes);
                    verify(findChild(chat.page, "support-menu-end").visible);
                }
            }
            tryCompare(findChild(chat.page, "support-header-status"), "text", "Conversation ended", 5000);
            compare(Harness.supportRequests("close"), closes + 1);
            tryCompare(findChild(chat.page, "support-menu-end"), "visible", false);
        }

        function test_aFailedEndOfTheConversationSaysWhyAndLeavesItOpen() {
            // The desk's own text when it gives one, else the offline text.
            const cases = [
                { status: 409, body: '{"message":"An agent is still answering"}', times: 1,
                  notice: "An agent is still answering" },
                { status: 0, body: "", times: 2, notice: "Network unavailable, reconnecting" },
                { status: 500, body: '{"message":"  "}', times: 1, notice: "Network unavailable, reconnecting" },
            ];
            const chat = openConversation(["Hello"]);
            const findDialog = () => findChild(root.Window.contentItem, "choiceDialog");
            for (const row of cases) {
                tryVerify(() => messageBarText(chat.page) === "", 10000, "the last notice went");
                const closes = Harness.supportRequests("close");
                Harness.failSupportRequests("close", row.status, row.body, row.times);
                mouseClick(named("support-menu-end"));
                mouseClick(named("support-menu-end-item"));
                let dialog = null;
                tryVerify(() => (dialog = findDialog()) !== null && dialog.opened, 5000, "the question");
                mouseClick(findChild(dialog.footer, "choice_confirm"));
                tryVerify(() => messageBarText(chat.page) === row.notice, 5000,
                          row.notice + " / " + messageBarText(chat.page));
                verify(Harness.supportRequests("close") > closes);
                compare(findChild(chat.page, "support-header-status").text, "Waiting for support to reply");
                verify(findChild(chat.page, "support-menu-end").visible);
                // The notice runs its time out.
                Harness.advance(10000);
            }
        }

        function test_signingOutWhileTheChatShowsStopsItUntilTheNextSignIn() {
            const chat = openConversation(["Hello"]);
            named("support-input");
            Harness.signInSupport(false);
            named("support-login-required");
            verify(!findChild(chat.page, "support-input").visible);
            verify(!findChild(chat.page, "support-list").visible);
            verify(!findChild(chat.page, "support-menu-end").visible);
            compare(findChild(chat.page, "support-header-status").text, "");

            // No more polls: a reply meanwhile reaches nobody.
            verify(Harness.waitForRest());
            const reads = Harness.supportRequests("fetch");
            Harness.supportReplies(chat.ticket, "Are you still there?");
            Harness.advance(120000);
            verify(Harness.waitForRest());
            compare(Harness.supportRequests("fetch"), reads);

            // Signing in again while the page shows opens the chat at once.
            Harness.signInSupport(true);
            tryCompare(named("support-header-status"), "text", "Support replied", 5000);
            named("support-input");
            compare(navigator.currentItem, chat.page);
        }

        function test_repliesCountAsReadOnlyWhileTheChatRunsInTheActiveApplication() {
            // Hidden or suspended pauses the chat: a reply stays unread and
            // unseen until the application is active again; losing the
            // focus alone changes nothing.
            const cases = [
                { name: "hidden", state: Qt.ApplicationHidden, pauses: true },
                { name: "suspended", state: Qt.ApplicationSuspended, pauses: true },
                { name: "inactive", state: Qt.ApplicationInactive, pauses: false },
            ];
            const chat = openConversation(["Hello"]);
            const timeline = chat.page.model.timeline;
            Harness.runSupportUnread(true);
            verify(Harness.waitForRest());
            verify(!badge.visible);
            for (const row of cases) {
                const before = timeline.count;
                Harness.announceApplicationState(row.state);
                Harness.supportReplies(chat.ticket, "A reply while " + row.name);
                // The next unread check comes within a minute. The clock moves
                // a poll at a time so that no look in flight outlives its wait.
                for (let moved = 0; moved < 60000; moved += 5000) {
                    Harness.advance(5000);
                    verify(Harness.waitForRest(), row.name);
                }
                if (row.pauses) {
                    // Everything then due has run (a running chat polls on).
                    verify(Harness.waitForRest(), row.name);
                    tryCompare(badge, "visible", true, 5000, row.name);
                    compare(timeline.count, before, row.name + ": the chat did not look");
                } else {
                    tryVerify(() => timeline.count > before, 5000, row.name);
                    tryCompare(badge, "visible", false, 5000, row.name);
                }
                Harness.announceApplicationState(Qt.ApplicationActive);
                tryVerify(() => timeline.count > before, 5000, row.name + ": the chat looks again");
                tryCompare(badge, "visible", false, 5000, row.name + ": and the reply is read");
                // The look that resumed the chat plans the next one when it ends.
                verify(Harness.waitForRest(), row.name);
            }
            Harness.runSupportUnread(false);
        }

        function test_theOfflineStripShowsWhileTheDeskCannotBeReached() {
            Harness.signInSupport(true);
            Harness.addSupportTicket("Help", ["Hello"], true);
            Harness.failSupportFetches(1);
            const page = openChat();
            const strip = named("support-offline");
            // A later poll reaches the desk again.
            tryVerify(() => {
                Harness.advance(1000);
                return !strip.visible;
            }, 10000, "the strip goes");
            compare(page.model.timeline.count, 2);
        }

        function test_aReplyWhileScrolledUpShowsNewMessagesUntilTheUserIsBack() {
            const texts = [];
            for (let i = 0; i < 40; ++i) {
                texts.push("Line " + i);
            }
            const chat = openConversation(texts);
            const list = named("support-list");
            const button = findChild(chat.page, "support-new-messages");
            // At the newest end a reply shows no button.
            Harness.supportReplies(chat.ticket, "First reply");
            Harness.advance(6000);
            tryCompare(chat.page.model.timeline, "count", texts.length + 2, 20000);
            verify(!button.visible);

            list.positionViewAtEnd();
            tryVerify(() => !list.atYEnd);
            Harness.supportReplies(chat.ticket, "Second reply");
            Harness.advance(6000);
            tryCompare(chat.page.model.timeline, "count", texts.length + 3, 20000);
            tryCompare(button, "visible", true);
            mouseClick(button);
            tryCompare(button, "visible", false);
            tryVerify(() => list.atYEnd, 5000, "back at the newest message");

            // Scrolling back by hand hides it too.
            list.positionViewAtEnd();
            tryVerify(() => !list.atYEnd);
            Harness.supportReplies(chat.ticket, "Third reply");
            Harness.advance(6000);
            tryCompare(chat.page.model.timeline, "count", texts.length + 4, 20000);
            tryCompare(button, "visible", true, 5000);
            list.positionViewAtBeginning();
            tryCompare(button, "visible", false);
        }

        function test_aShortHistoryKeepsLoadingOlderTicketsUntilNoneIsLeft() {
            Harness.signInSupport(true);
            Harness.addSupportTicket("First", ["Oldest"], false);
            Harness.addSupportTicket("Second", ["Older"], false);
            Harness.addSupportTicket("Third", ["Newest"], true);
            const page = openChat();
            tryVerify(() => shownMessages(page) === 3, 5000, "three tickets");
            verify(!page.model.loadingHistory);
        }

        function test_addingTooManyOrTooLargeFilesSaysSo() {
            const chat = openConversation(["Hello"]);
            // One byte over the limit; then six small files onto none: five stay.
            const cases = [
                { files: [["large.bin", 52428801], ["small.txt", 10]],
                  notice: "File is larger than 50 MB. Please trim or compress it.", drafts: 1 },
                { files: [["a.txt", 10], ["b.txt", 10], ["c.txt", 10], ["d.txt", 10], ["e.txt", 10]],
                  notice: "Up to 5 attachments per message", drafts: 5 },
            ];
            for (const row of cases) {
                Harness.setPickedFiles(row.files.map(file => Harness.writeScratchFile(file[0], file[1])));
                mouseClick(named("support-attach"));
                tryVerify(() => messageBarText(chat.page) === row.notice, 5000, row.notice + " / " + messageBarText(chat.page));
                compare(chat.page.model.drafts.count, row.drafts);
            }
        }

        function test_anInternalDragOfAFileListAddsTheFilesButNotAFolder() {
            const chat = openConversation(["Hello"]);
            const one = Harness.writeScratchFile("one.txt", 20);
            const two = Harness.writeScratchFile("two.txt", 30);
            const folder = one.substring(0, one.lastIndexOf("/"));
            dragged.uris = ["file://" + folder, "file://" + one, "# a comment", "file://" + two].join("\r\n");
            dragged.x = root.width / 2;
            dragged.y = root.height / 2;
            dragged.Drag.active = true;
            const overlay = findChild(chat.page, "support-drop-overlay");
            tryCompare(overlay, "visible", true);
            // The overlay covers the whole page, its bar included.
            const corner = overlay.mapToItem(chat.page, 0, 0);
            compare([corner.x, corner.y, overlay.width, overlay.height], [0, 0, chat.page.width, chat.page.height]);
            dragged.Drag.drop();
            dragged.Drag.active = false;
            tryCompare(findChild(chat.page, "support-drop-overlay"), "visible", false);
            tryCompare(chat.page.model.drafts, "count", 2);
        }

        function test_aCachedImageShowsAgainWithoutAnAccessAddress() {
            const chat = openConversation(["Hello"]);
            const picture = Harness.writeScratchFile("screen.png", 0);
            const id = Harness.supportSendsLocalFile(chat.ticket, "Look", "screen.png", "image", "image/png", picture);
            Harness.advance(6000);
            let image = findChild(named("support-att-" + id), "support-att-image");
            tryCompare(image, "status", Image.Ready, 5000);
            compare(Harness.supportRequests("access-url"), 1);

            // Opened in the viewer, and shown on a second chat page.
            mouseClick(findChild(named("support-att-" + id), "support-att-tap"));
            tryCompare(navigator, "busy", false);
            compare(navigator.currentItem.objectName, "SupportImageViewerPage");
            tryCompare(findChild(navigator.currentItem, "support-viewer-image"), "status", Image.Ready, 5000);
            navigator.popToFirst();
            tryCompare(navigator, "busy", false);
            openChat();
            image = findChild(named("support-att-" + id), "support-att-image");
            tryCompare(image, "status", Image.Ready, 5000);
            compare(Harness.supportRequests("access-url"), 1);
        }

        function test_anImageTappedWhileItLoadsOpensInTheViewerOnceLoaded() {
            const chat = openConversation(["Hello"]);
            const picture = Harness.writeScratchFile("late.png", 0);
            // Time moves only by the test: the access address stays out.
            Harness.holdClock(true);
            Harness.delaySupportAccess(4000);
            const id = Harness.supportSendsLocalFile(chat.ticket, "Look", "late.png", "image", "image/png", picture);
            Harness.advance(6000);
            const tile = named("support-att-" + id);
            verify(findChild(tile, "support-att-image").status !== Image.Ready);
            mouseClick(findChild(tile, "support-att-tap"));
            compare(navigator.currentItem.objectName, "SupportChatPage");

            Harness.advance(5000);
            Harness.holdClock(false);
            tryVerify(() => navigator.currentItem.objectName === "SupportImageViewerPage" && !navigator.busy, 5000);
            tryCompare(findChild(navigator.currentItem, "support-viewer-image"), "status", Image.Ready, 5000);
        }

        function test_aFailedDownloadSaysSoAndTheCardIsIdleAgain() {
            const chat = openConversation(["Hello"]);
            const id = Harness.supportSendsFile(chat.ticket, "Here", "report.pdf", "file", "application/pdf", "%PDF");
            Harness.failSupportFile(id, 404);
            const file = named("support-att-" + id);
            const menu = findChild(file, "support-att-menu");
            mouseClick(findChild(file, "support-att-tap"));
            tryCompare(menu, "opened", true);
            mouseClick(menu.itemAt(0));
            tryVerify(() => messageBarText(chat.page) === "Download failed", 5000, messageBarText(chat.page));
            tryCompare(file.model, "busy", false);
            compare(Harness.openedUrls.length, 0);
        }

        function test_aSaveThatFailsAfterTheDownloadSaysTheSaveFailed() {
            const chat = openConversation(["Hello"]);
            const id = Harness.supportSendsFile(chat.ticket, "Here", "report.pdf", "file", "application/pdf", "%PDF");
            const file = named("support-att-" + id);
            const menu = findChild(file, "support-att-menu");
            // A folder that is not there: the copy cannot be written.
            Harness.setSaveTarget(Harness.writeScratchFile("gone.pdf", 0) + ".missing/saved.pdf");
            mouseClick(findChild(file, "support-att-tap"));
            tryCompare(menu, "opened", true);
            mouseClick(menu.itemAt(1));
            tryVerify(() => messageBarText(chat.page) === "Could not save the file", 5000, messageBarText(chat.page));
            tryCompare(file.model, "busy", false);
        }

        // Support sends a clip; its card opens the player page.
        function openVideo(chat, clip, status) {
            const id = Harness.supportSendsLocalFile(chat.ticket, "Watch", "clip.webm", "video", "video/webm", clip);
            if (status !== 200) {
                Harness.failSupportFile(id, status);
            }
            Harness.advance(6000);
            mouseClick(findChild(named("support-att-" + id), "support-att-tap"));
            // Once the access address is in.
            tryVerify(() => navigator.currentItem.objectName === "SupportVideoPlayerPage" && !navigator.busy, 5000);
            return navigator.currentItem;
        }

        function test_aVideoPlaysPausesAndStartsAgainAtItsEnd() {
            const clip = Harness.makeVideoClip("clip.webm", 2);
            verify(clip !== "", "gst-launch-1.0 made no clip");
            const chat = openConversation(["Hello"]);
            const player = openVideo(chat, clip, 200);
            tryCompare(player.model, "ready", true, 10000);
            verify(!player.model.failed);
            tryCompare(player.model, "playing", true, 5000);
            tryCompare(player.model, "durationText", "0:02", 5000);
            const toggle = findChild(player, "support-video-toggle");
            tryVerify(() => player.model.progress > 0, 5000, "under way");
            mouseClick(toggle);
            tryCompare(player.model, "playing", false);
            const paused = player.model.progress;
            mouseClick(toggle);
            tryCompare(player.model, "playing", true);
            tryVerify(() => player.model.progress > paused, 5000, "on again");
            // Played to its end, it starts again from the beginning.
            tryCompare(player.model, "playing", false, 10000);
            compare(findChild(player, "support-video-time").text, "0:02 / 0:02");
            mouseClick(toggle);
            tryCompare(player.model, "playing", true);
            tryVerify(() => player.model.progress < 0.9, 5000, "back at the start");
            verify(!player.model.failed);
        }

        function test_aVideoThatCannotBeFetchedSaysDownloadFailed() {
            const clip = Harness.makeVideoClip("clip.webm", 2);
            const chat = openConversation(["Hello"]);
            const player = openVideo(chat, clip, 404);
            tryCompare(findChild(player, "support-video-failed"), "visible", true, 10000);
            verify(!player.model.ready);
            compare(findChild(player, "support-video-failed").text, "Download failed");
        }

        function test_aNewerReplyShowsTheDotAfterTheNextCheckAndTheChatClearsIt() {
            Harness.signInSupport(true);
            const ticket = Harness.addSupportTicket("Help", ["Hello"], true);
            Harness.runSupportUnread(true);
            Harness.advance(60000);
            verify(!badge.visible);
            Harness.supportReplies(ticket, "We are on it");
            Harness.advance(60000);
            tryCompare(badge, "visible", true, 5000);
            openChat();
            tryCompare(badge, "visible", false, 5000);
            Harness.runSupportUnread(false);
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

        function test_aLineOfTheDeskShowsAsTextWithoutABubble() {
            Harness.signInSupport(true);
            const ticket = Harness.addSupportTicket("Help", ["Hello"], true);
            Harness.supportSystemNotes(ticket, "An agent joined the conversation.");
            const page = openChat();
            tryCompare(page.model.timeline, "count", 3, 5000);
            const rows = findChild(page, "support-list").contentItem.children;
            const rowOf = text => {
                for (let i = 0; i < rows.length; ++i) {
                    if (rows[i].text === text) {
                        return rows[i];
                    }
                }
                return null;
            };
            tryVerify(() => rowOf("An agent joined the conversation.") !== null, 5000);
            const line = rowOf("An agent joined the conversation.");
            verify(line.objectName.startsWith("support-msg-"));
            compare(findChild(line, "support-bubble"), null);
            verify(findChild(rowOf("Hello"), "support-bubble") !== null);
        }

        // Support's avatar: a circle in the theme's container colour with
        // the agent glyph in the colour on it, over what lies behind; a
        // theme switch draws it again in the other scheme's colours. A
        // message of support shows it with those colours.
        function test_theAvatarDrawsItsCircleAndGlyphInTheThemesColours() {
            const chat = openConversation(["Hello"]);
            Harness.supportReplies(chat.ticket, "A reply");
            Harness.advance(6000);
            tryCompare(chat.page.model.timeline, "count", 3, 20000);
            const list = findChild(chat.page, "support-list");
            let shown = null;
            tryVerify(() => {
                const rows = list.contentItem.children;
                for (let i = 0; i < rows.length; ++i) {
                    if (rows[i].text === "A reply") {
                        shown = findChild(rows[i], "support-avatar");
                    }
                }
                return shown !== null && shown.visible;
            }, 5000, "the reply's avatar");
            compare(shown.width, 32);
            compare(shown.height, 32);
            const avatar = createTemporaryObject(looseAvatar, root, { x: 40, y: 40 });
            const near = (a, b) => Math.abs(a.r - b.r) < 0.03 && Math.abs(a.g - b.g) < 0.03
                && Math.abs(a.b - b.b) < 0.03 && Math.abs(a.a - b.a) < 0.03;
            for (const dark of [true, false]) {
                Harness.setDark(dark);
                const circle = Theme.secondaryContainer;
                const icon = Theme.onSecondaryContainer;
                const tag = dark ? "dark" : "light";
                compare(shown.color, circle, tag);
                compare(shown.iconColor, icon, tag);
                const grabbed = grabImage(root);
                const pixel = (x, y) => grabbed.pixel(avatar.x + x, avatar.y + y);
                // Inside the circle, above and beside the glyph.
                for (const [x, y] of [[16, 3], [3, 16], [28, 16]]) {
                    verify(near(pixel(x, y), circle), `${tag}: circle at ${x},${y}: ${pixel(x, y)}`);
                }
                // The corners are outside it.
                for (const [x, y] of [[0, 0], [31, 0], [0, 31], [31, 31]]) {
                    verify(!near(pixel(x, y), circle), `${tag}: corner ${x},${y}`);
                }
                let glyph = 0;
                for (let y = 8; y < 24; ++y) {
                    for (let x = 8; x < 24; ++x) {
                        if (near(pixel(x, y), icon)) {
                            ++glyph;
                        }
                    }
                }
                verify(glyph >= 10, `${tag}: ${glyph} pixels of the glyph`);
            }
        }

        // A list made before anything sizes it (as a layout makes one)
        // leaves the rows' width as it is until it has a width of its own:
        // rows laid out for no width would be laid out again.
        function test_aListWithoutAWidthYetLeavesTheRowsWidthAsItIs() {
            const chat = openConversation(["Hello"]);
            const timeline = chat.page.model.timeline;
            const shown = findChild(chat.page, "support-list");
            compare(timeline.availableWidth, shown.width);
            const reported = [];
            const record = () => reported.push(timeline.availableWidth);
            timeline.widthsChanged.connect(record);
            const loose = createTemporaryObject(looseList, root, { page: chat.page.model });
            verify(loose !== null);
            compare(reported, []);
            loose.width = 300;
            compare(reported, [300]);
            timeline.widthsChanged.disconnect(record);
        }

        // The timeline measures each message's text as a plain Text lays
        // it out unwrapped (in whole pixels), so a row is laid out to its
        // text once: short texts keep one line as wide as they are, a long
        // one wraps at the bubble's limit; the desk's own lines in their
        // smaller font.
        function test_aMessagesTextIsMeasuredAsTheTextLaysItOut() {
            const longText = "Please switch the mode to TUN, restart the proxy and tell us whether the drops go on. "
                + "If they do, send the log from the tools page.";
            const cases = [
                { text: "Hello there, friend", wraps: false },
                { text: "Two lines:\nthe second one is the longer", wraps: false },
                { text: "Emoji 👍🏽 and 家族 and مرحبا بكم", wraps: false },
                { text: longText, wraps: true },
                { text: "An agent joined the conversation.", wraps: false, system: true },
            ];
            Harness.signInSupport(true);
            const ticket = Harness.addSupportTicket("Help", cases.filter(row => !row.system).map(row => row.text), true);
            Harness.supportSystemNotes(ticket, cases[cases.length - 1].text);
            const page = openChat();
            tryCompare(page.model.timeline, "count", cases.length + 1, 5000);
            const rows = findChild(page, "support-list").contentItem.children;
            const rowOf = text => {
                for (let i = 0; i < rows.length; ++i) {
                    if (rows[i].text === text) {
                        return rows[i];
                    }
                }
                return null;
            };
            tryVerify(() => cases.every(row => rowOf(row.text) !== null), 5000);
            const probe = createTemporaryQmlObject("import QtQuick; Text { textFormat: Text.PlainText }", root);
            for (const row of cases) {
                const message = findChild(rowOf(row.text), "support-msg-text");
                probe.font = message.font;
                probe.text = row.text;
                compare(message.naturalWidth, Math.ceil(probe.implicitWidth), row.text);
                compare(message.wrapMode, row.wraps ? Text.Wrap : Text.NoWrap, row.text);
                if (row.wraps) {
                    verify(message.width < message.naturalWidth, row.text);
                    verify(message.lineCount > 1, row.text);
                } else {
                    compare(message.width, message.naturalWidth, row.text);
                    compare(message.lineCount, row.text.split("\n").length, row.text);
                }
            }
        }

        // A message's text selected by a mouse drag (the pointer over it
        // first) and by a touch that came without one, then copied: the
        // first press starts the selection, the text keeps its place and
        // size (a text of several lines as wide as its widest line), and
        // once the selection goes the plain text is back.
        function test_theTextOfAMessageIsSelectedAndCopied() {
            const cases = [
                { text: "Hello there, friend", touch: false },
                { text: "The drops stopped after the restart", touch: true },
                { text: "Two lines:\nthe second one is the longer", touch: false },
            ];
            const chat = openConversation(cases.map(row => row.text));
            const rows = findChild(chat.page, "support-list").contentItem.children;
            const rowOf = text => {
                for (let i = 0; i < rows.length; ++i) {
                    if (rows[i].text === text) {
                        return rows[i];
                    }
                }
                return null;
            };
            tryVerify(() => cases.every(row => rowOf(row.text) !== null), 5000);
            for (const row of cases) {
                const message = findChild(rowOf(row.text), "support-msg-text");
                const bubble = findChild(rowOf(row.text), "support-bubble");
                const size = () => [bubble.width, bubble.height, message.width, message.height];
                const before = size();
                compare(message.editor, null, row.text);
                // From the start of the first line to the end of the last.
                const from = [1, 2];
                const to = [message.width - 1, message.height - 2];
                if (row.touch) {
                    const touch = touchEvent(message);
                    touch.press(0, message, from[0], from[1]).commit();
                    touch.move(0, message, to[0], to[1]).commit();
                    touch.release(0, message, to[0], to[1]).commit();
                } else {
                    mouseMove(message, message.width / 2, message.height / 2);
                    tryVerify(() => message.editor !== null, 5000, "over the text");
                    mousePress(message, from[0], from[1]);
                    mouseMove(message, to[0], to[1]);
                    mouseRelease(message, to[0], to[1]);
                }
                compare(message.editor.selectedText.replace("\u2029", "\n"), row.text);
                compare(size(), before);
                compare([message.implicitWidth, message.height],
                        [message.editor.implicitWidth, message.editor.contentHeight]);
                keySequence(StandardKey.Copy);
                compare(Harness.clipboardText(), row.text);
                // A click elsewhere drops the selection, and the editor with it.
                mouseMove(named("support-input"));
                mouseClick(named("support-input"));
                tryCompare(message, "editor", null);
                compare(size(), before);
            }
        }

        function test_aMessageTheDeskRefusedStaysFailedWithRetryAndDelete() {
            const chat = openConversation(["Hello"]);
            const input = named("support-input");
            const timeline = chat.page.model.timeline;
            // Retry sends it again (its row becomes the message); Delete
            // drops it and sends nothing.
            const cases = [
                { text: "again", item: 0, name: "support-pending-retry", kept: 1,
                  messages: ["me: Hello", "me: again"] },
                { text: "never", item: 1, name: "support-pending-delete", kept: 0,
                  messages: ["me: Hello", "me: again"] },
            ];
            for (const row of cases) {
                const before = timeline.count;
                Harness.failNextSupportSend(500);
                mouseClick(input);
                input.text = row.text;
                keyClick(Qt.Key_Return);
                const failed = named("support-pending-failed");
                compare(timeline.count, before + 1);
                // The menu of this bubble (the failure's sign sits under
                // it), made by the press once the list has placed the row.
                waitForRendering(failed);
                mouseClick(failed);
                const menu = findChild(failed.parent.parent, "support-pending-actions");
                tryCompare(menu, "opened", true);
                const item = menu.itemAt(row.item);
                compare(item.objectName, row.name);
                mouseClick(item);
                tryVerify(() => JSON.stringify(Harness.supportMessages()) === JSON.stringify(row.messages), 5000,
                          row.name + ": " + JSON.stringify(Harness.supportMessages()));
                tryCompare(timeline, "count", before + row.kept, 5000, row.name);
            }
        }

        // Deleting a failed message keeps the conversation where the user
        // reads it: at the newest end it stays there; scrolled into the
        // history, the rows on screen do not move.
        function test_deletingAFailedMessageKeepsTheScrollPosition() {
            const texts = [];
            for (let i = 0; i < 40; ++i) {
                texts.push("Line " + i);
            }
            const chat = openConversation(texts);
            const input = named("support-input");
            const list = findChild(chat.page, "support-list");
            const timeline = chat.page.model.timeline;
            for (const scrolled of [false, true]) {
                const before = timeline.count;
                Harness.failNextSupportSend(500);
                mouseClick(input);
                input.text = scrolled ? "lost while reading" : "lost at the end";
                keyClick(Qt.Key_Return);
                tryCompare(timeline, "count", before + 1);
                tryVerify(() => list.itemAtIndex(0) !== null && list.itemAtIndex(0).failed === true, 5000,
                          "the newest row failed");
                const localId = list.itemAtIndex(0).localId;
                tryVerify(() => list.newestDistance() <= 1, 5000, "the failed message in view");
                waitForRendering(list);
                verify(list.contentHeight > 2 * list.height, "long enough to scroll");
                if (!scrolled) {
                    chat.page.model.discard(localId);
                    tryCompare(timeline, "count", before, 5000);
                    waitForRendering(list);
                    tryVerify(() => list.newestDistance() <= 1, 5000, "at the end: " + list.newestDistance());
                    continue;
                }
                list.contentY = list.originY + (list.contentHeight - list.height) / 2;
                waitForRendering(list);
                const topIndex = list.indexAt(list.width / 2, list.contentY + 2);
                verify(topIndex > 1, "scrolled into the history: " + topIndex);
                const topY = list.itemAtIndex(topIndex).y - list.contentY;
                chat.page.model.discard(localId);
                tryCompare(timeline, "count", before, 5000);
                waitForRendering(list);
                const top = list.itemAtIndex(topIndex - 1);
                verify(top !== null, "the top row is still made");
                verify(Math.abs(top.y - list.contentY - topY) <= 2,
                       `the top row moved from ${topY} to ${top.y - list.contentY}`);
                verify(list.newestDistance() > list.height / 4, "still in the history: " + list.newestDistance());
            }
        }

        // The input takes as many characters as the desk accepts, with
        // their count near the limit; a refused message says why under its
        // bubble, its menu opens at the bubble, and deleting it keeps the
        // conversation where it was.
        function test_aLongMessageIsCutAtTheLimitAndAFailureSaysWhyAtItsBubble() {
            // Long enough to scroll.
            const texts = [];
            for (let i = 0; i < 30; ++i) {
                texts.push("Line " + i);
            }
            const chat = openConversation(texts);
            const input = named("support-input");
            const counter = findChild(chat.page, "support-counter");
            const list = findChild(chat.page, "support-list");
            const timeline = chat.page.model.timeline;
            const count = n => Number(n).toLocaleString(Qt.locale(), "f", 0);
            mouseClick(input);
            input.text = "x".repeat(4499);
            compare(counter.visible, false);
            input.insert(input.length, "y");
            tryCompare(counter, "visible", true);
            compare(counter.text, count(4500) + " / " + count(5000));
            input.insert(input.length, "z".repeat(600));
            compare(input.length, 5000);
            compare(chat.page.model.composerText.length, 5000);
            compare(counter.text, count(5000) + " / " + count(5000));
            verify(chat.page.model.canSend);

            const before = timeline.count;
            Harness.refuseNextSupportSend(422, "Messages are limited to 5000 characters");
            keyClick(Qt.Key_Return);
            tryCompare(timeline, "count", before + 1);
            const reason = named("support-pending-reason");
            tryCompare(reason, "text", "Not sent. Tap to retry\nMessages are limited to 5000 characters", 5000);
            const bubble = named("support-pending-bubble");
            // Under the bubble, inside the list.
            const failed = named("support-pending-failed");
            waitForRendering(list);
            verify(failed.y >= bubble.y + bubble.height - 1, `${failed.y} / ${bubble.y} + ${bubble.height}`);
            const inList = reason.mapToItem(list, 0, 0);
            verify(inList.x >= 0 && inList.x + reason.width <= list.width, `${inList.x} + ${reason.width}`);
            verify(bubble.width <= timeline.bubbleMaxWidth);
            tryVerify(() => list.newestDistance() <= 1, 5000, "the failed message in view");

            // The menu opens just under the failed message's sign.
            mouseClick(failed);
            const menu = findChild(bubble.parent.parent, "support-pending-actions");
            tryCompare(menu, "opened", true);
            compare(menu.parent, failed);
            mouseClick(menu.itemAt(1));
            tryCompare(timeline, "count", before, 5000);
            // Still at the newest messages, not thrown to the oldest.
            tryVerify(() => list.newestDistance() <= 1, 5000, "" + list.newestDistance());
            verify(list.contentHeight > list.height);
            compare(Harness.supportMessages().length, 30);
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

            // Ctrl+Shift+V and Ctrl+Alt+V are not the page's, wherever the
            // focus is: no picture is added (Ctrl+Alt+V reaches the input,
            // which takes it as AltGr+V).
            Harness.clipboardImage();
            for (const modifiers of [Qt.ControlModifier | Qt.ShiftModifier, Qt.ControlModifier | Qt.AltModifier]) {
                mouseClick(input);
                keyClick(Qt.Key_V, modifiers);
                chat.page.forceActiveFocus();
                keyClick(Qt.Key_V, modifiers);
            }
            keyClick(Qt.Key_V, Qt.ControlModifier);
            tryCompare(chat.page.model.drafts, "count", 2, 5000);
            verify(input.text.startsWith("pasted"), input.text);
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
            // The save is confirmed with the file's name.
            tryVerify(() => messageBarText(chat.page) === "Saved as saved.pdf", 5000, messageBarText(chat.page));
        }
    }
}
