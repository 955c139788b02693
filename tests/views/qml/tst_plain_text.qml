// Text from the panel shown where the panel's words appear: the page's
// message bar, the application's status card, a plan card, and a gift
// card's refusal and preview on the recharge card page. A text with a tag in
// it is shown as it was written, and nothing it names is fetched.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 700

    Component {
        id: pageFrame
        PageFrame {
            anchors.fill: parent
            title: "Plan details"
        }
    }

    Component {
        id: statusCard
        StatusMessageCard {
            width: 500
        }
    }

    Component {
        id: planCard
        PlanCard {
            width: 600
            recommended: false
            lowestPrice: "¥10"
            trafficChip: "100 GB"
            speedChip: "300 Mbps"
            deviceChip: "3 devices"
            priceChips: []
        }
    }

    // An image that the same loopback server serves once every request
    // made before it was answered.
    Component {
        id: sentinelImage
        Image {}
    }

    TextMetrics {
        id: metrics
    }

    Component {
        id: accountNavigator
        Navigator {
            anchors.fill: parent
            initialItem: PageFrame {
                title: "Account"
            }
        }
    }

    TestCase {
        name: "PlainText"
        when: windowShown

        // The visible text item below `item` that shows `text`, through the
        // visual tree.
        function textItemShowing(item, text) {
            if (item.visible && item.text === text && item.font !== undefined) {
                return item;
            }
            for (let i = 0; i < item.children.length; ++i) {
                const found = textItemShowing(item.children[i], text);
                if (found !== null) {
                    return found;
                }
            }
            return null;
        }

        // What a text named `name` may ask for: an image tag whose address
        // on the loopback server tells the user, and an image of that server
        // to fetch after the text is shown.
        function tracked(name) {
            const sentinel = Harness.serveText("/sentinel-" + name + ".pbm", "P1\n1 1\n0\n");
            const path = "/track-" + name + ".png";
            const origin = sentinel.slice(0, sentinel.indexOf("/", "http://".length));
            return {tag: "<img src=\"" + origin + path + "?user=a@example.com\">", path: path, sentinel: sentinel};
        }

        // `label` shows every character of `text`, and nothing was fetched
        // for `track`: whatever the text asked for went out before the
        // request of the sentinel's image, so once the image is in the
        // server has seen it.
        function verifyShownAsWritten(label, text, track) {
            waitForRendering(label);
            const image = createTemporaryObject(sentinelImage, root, {source: track.sentinel});
            tryCompare(image, "status", Image.Ready, 5000);
            compare(Harness.servedRequests(track.path), 0, text);
            // As wide as the whole text in the label's font.
            metrics.font = label.font;
            metrics.text = text;
            fuzzyCompare(label.implicitWidth - label.leftPadding - label.rightPadding, metrics.advanceWidth, 2,
                         label.text);
        }

        function test_panelTextIsShownAsWritten_data() {
            return [
                {tag: "message bar", show: (message) => {
                    const page = createTemporaryObject(pageFrame, root);
                    Harness.showMessage(page.context, message, true);
                    return page;
                }},
                {tag: "status card", show: (message) => {
                    const card = createTemporaryObject(statusCard, root);
                    Harness.showStatusMessage(message);
                    return card;
                }},
                {tag: "plan card", show: (message) => createTemporaryObject(planCard, root,
                                                                         {name: message, content: message})},
            ];
        }

        function test_panelTextIsShownAsWritten(data) {
            const track = tracked(data.tag.replace(" ", "-"));
            const message = "Coupon expired " + track.tag;
            const shown = data.show(message);
            let label = null;
            tryVerify(() => (label = textItemShowing(shown, message)) !== null, 5000, "the text shown");
            verifyShownAsWritten(label, message, track);
        }

        function test_giftCardTextsAreShownAsWritten() {
            Harness.setAccessToken("access-token");
            const navigator = createTemporaryObject(accountNavigator, root);
            tryCompare(navigator, "busy", false);
            Harness.push(navigator.currentItem.context, "RechargeCardPage");
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            const page = navigator.currentItem;
            const code = findChild(page, "redeemCode");
            code.text = "gift-1";

            // Refused, with the panel's reason on the page's bar.
            const reasonTrack = tracked("gift-reason");
            const reason = "Coupon expired " + reasonTrack.tag;
            Harness.answerPanel("POST", "/api/v1/user/gift-card/check", JSON.stringify({
                status: "success", message: "", data: {can_redeem: false, reason: reason, code_info: null}}));
            mouseClick(findChild(page, "redeemCard"));
            tryCompare(page.context.messages, "currentText", reason, 5000);
            verifyShownAsWritten(findChild(page, "messageText"), reason, reasonTrack);
            Harness.advance(4000);

            // Offered, with the card's name and description in the preview.
            const nameTrack = tracked("gift-name");
            const name = "Spring " + nameTrack.tag;
            const descriptionTrack = tracked("gift-description");
            const description = "30 days " + descriptionTrack.tag;
            Harness.answerPanel("POST", "/api/v1/user/gift-card/check", JSON.stringify({
                status: "success", message: "", data: {
                    code_info: {template: {name: name, description: description, type_name: "gift"}},
                    can_redeem: true, reason: null, reward_preview: {balance: 0, expire_days: 30}}}));
            tryCompare(findChild(page, "redeemCard"), "enabled", true);
            mouseClick(findChild(page, "redeemCard"));
            let preview = null;
            tryVerify(() => (preview = findChild(root.Window.contentItem, "giftCardPreviewDialog")) !== null
                      && preview.opened, 5000);
            verifyShownAsWritten(textItemShowing(preview.header, name), name, nameTrack);
            verifyShownAsWritten(findChild(preview.contentItem, "giftDescription"), description, descriptionTrack);
            mouseClick(findChild(preview.footer, "giftCancel"));
            tryVerify(() => findChild(root.Window.contentItem, "giftCardPreviewDialog") === null);

        }

        // The status message goes at once, so the tests after this one see
        // only their own.
        function cleanup() {
            if (Root.messages.currentId !== "") {
                Root.messages.cancel(Root.messages.currentId);
            }
        }

        // The panel's own answers again, for the tests after these.
        function cleanupTestCase() {
            Harness.answerPanel("POST", "/api/v1/user/gift-card/check", JSON.stringify({
                status: "success", message: "", data: {
                    code_info: {template: {name: "Spring gift", description: "30 days and 10 GB", type_name: "gift"}},
                    can_redeem: true, reason: null, reward_preview: {
                        balance: 0, expire_days: 30, transfer_enable: 10737418240, device_limit: 0,
                        reset_package: false, plan_id: 7, plan_validity_days: 30}}}));
            Harness.setAccessToken("");
        }
    }
}
