// The referral page from the panel: the code, its link as a QR code, the
// figures, the copy actions, and the QR options from a right click.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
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
        name: "RefererPage"
        when: windowShown

        function cleanupTestCase() {
            Harness.setAccessToken("");
        }

        // The two figures share their row side by side, each inside its
        // tile and the tiles inside the page, wide and narrow.
        function test_theFiguresSitSideBySideInsideThePage() {
            Harness.setAccessToken("access-token");
            Harness.push(firstPage.context, "RefererPage");
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            tryCompare(page.model, "screen", RefererPageModel.Content, 5000);
            for (const width of [900, 400]) {
                root.width = width;
                waitForRendering(page);
                const first = findChild(page, "tile_invitedCount");
                const second = findChild(page, "tile_totalCommission");
                const a = first.mapToItem(page, 0, 0);
                const b = second.mapToItem(page, 0, 0);
                verify(first.width > 0 && second.width > 0, `${width}: ${first.width}, ${second.width}`);
                verify(a.x >= 0 && a.x + first.width <= b.x, `${width}: ${a.x}+${first.width} / ${b.x}`);
                verify(b.x + second.width <= page.width, `${width}: ${b.x}+${second.width} / ${page.width}`);
                for (const [tile, name] of [[first, "invitedCount"], [second, "totalCommission"]]) {
                    const figure = findChild(tile, name);
                    const at = figure.mapToItem(tile, 0, 0);
                    verify(at.x >= 0 && at.x + figure.width <= tile.width, `${width} ${name}: ${at.x}+${figure.width}`);
                }
            }
            root.width = 900;
            navigator.popToFirst();
            tryCompare(navigator, "depth", 1);
            Harness.setAccessToken("");
        }

        function test_theCodeItsLinkAndTheirActions() {
            Harness.setAccessToken("access-token");
            Harness.push(firstPage.context, "RefererPage");
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            compare(page.objectName, "refererPage");
            tryCompare(page.model, "screen", RefererPageModel.Content, 5000);
            verify(findChild(page, "refererContent").visible);
            verify(!findChild(page, "refererFailed").visible);

            compare(findChild(page, "inviteCodeLine").text, "Invite code: AB12");
            verify(page.model.inviteLink.endsWith("/#/register?code=AB12"));
            const qr = findChild(page, "qrCode");
            compare(qr.text, page.model.inviteLink);
            verify(qr.modules >= 21);
            compare(qr.width, 200);
            compare(findChild(page, "invitedCount").text, "5");
            compare(findChild(page, "totalCommission").text, "¥123.45");

            const shared = Harness.shares.length;
            mouseClick(findChild(page, "copyLink"));
            compare(Harness.shares[shared], "copy: " + page.model.inviteLink);
            compare(findChild(page, "messageText").text, "Invite link copied");

            // A right click on the code offers its options; sharing hands
            // over the file with its text.
            mouseClick(findChild(page, "qrArea"), 100, 100, Qt.RightButton);
            const sheet = findChild(page, "qrOptionsSheet");
            tryCompare(sheet, "opened", true);
            mouseClick(findChild(sheet.contentItem, "qrOptionShare"));
            tryCompare(sheet, "opened", false);
            const last = Harness.shares[Harness.shares.length - 1];
            verify(/^file: .*\/qr_code_\d+\.png \| My invitation QR code$/.test(last), last);

            // The invitation text copies and closes; the code copies and stays.
            mouseClick(findChild(page, "referFriend"));
            const invitation = findChild(page, "invitationSheet");
            tryCompare(invitation, "opened", true);
            verify(findChild(invitation.contentItem, "invitationText").text.indexOf("Enter my ID: AB12") >= 0);
            mouseClick(findChild(invitation.contentItem, "sheetCopyCode"));
            compare(Harness.shares[Harness.shares.length - 1], "copy: AB12");
            verify(invitation.opened);
            mouseClick(findChild(invitation.contentItem, "copyInvitation"));
            tryCompare(invitation, "opened", false);
        }
    }
}
