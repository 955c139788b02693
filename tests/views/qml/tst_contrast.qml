// Text against what it is drawn on, for the kit's and the store's
// components in their selected and container states, in the light and the
// dark scheme: every visible text keeps a contrast ratio of at least 4.5:1
// (WCAG AA). Icons and colour glyphs (emoji) are left out, as are disabled
// controls.
import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 760

    // What each component is drawn on: the page's surface.
    Rectangle {
        id: stage
        anchors.fill: parent
        color: Theme.surface
    }

    Component {
        id: periodTile
        PeriodTile {
            width: 200
            label: "Monthly"
            value: "month_price"
            displayPrice: "¥12.00"
            recommended: true
            selected: false
        }
    }
    Component {
        id: methodCard
        PaymentMethodCard {
            width: 300
            methodId: 3
            name: "Card payment"
            icon: ""
            selected: false
        }
    }
    Component {
        id: planCard
        PlanCard {
            width: 360
            name: "Pro"
            recommended: true
            content: "Twelve regions"
            lowestPrice: "¥12.00"
            trafficChip: "100 GB"
            speedChip: "1 Gbps"
            deviceChip: "3 devices"
            priceChips: ["Monthly ¥12.00", "Yearly ¥120.00"]
        }
    }
    Component {
        id: filledButton
        FilledButton { text: "Choose plan" }
    }
    Component {
        id: tonalButton
        TonalButton { text: "View details" }
    }
    Component {
        id: outlinedButton
        OutlinedButton { text: "Orders" }
    }
    Component {
        id: textButton
        TextButton { text: "Copy" }
    }
    // A text button on a primary container, as the invitation card has it.
    Component {
        id: textButtonOnContainer
        Rectangle {
            width: 200
            height: 60
            color: Theme.primaryContainer
            TextButton {
                anchors.centerIn: parent
                text: "Copy"
                contentColor: Theme.onPrimaryContainer
            }
        }
    }
    Component {
        id: chip
        CommonChip { label: "Streaming" }
    }
    Component {
        id: selectedRow
        CommonSelectedListItem {
            width: 360
            title: "Automatic"
            isSelected: true
        }
    }
    Component {
        id: tabBar
        CommonTabBar {
            values: ["a", "b", "c"]
            labels: ["Rule", "Global", "Direct"]
            groupValue: "b"
        }
    }

    TestCase {
        name: "Contrast"
        when: windowShown

        function linear(channel) {
            return channel <= 0.03928 ? channel / 12.92 : Math.pow((channel + 0.055) / 1.055, 2.4);
        }

        function luminance(c) {
            return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
        }

        // `top` drawn over the opaque `bottom`.
        function over(top, bottom) {
            const a = top.a;
            return Qt.rgba(top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a),
                           top.b * a + bottom.b * (1 - a), 1);
        }

        function ratio(a, b) {
            const la = luminance(a);
            const lb = luminance(b);
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
        }

        // The colours an item adds below what it holds: its own fill, or a
        // control's background.
        function fillOf(item) {
            if (item.background !== undefined && item.background !== null && item.background.color !== undefined
                    && item.background.visible) {
                return item.background.color;
            }
            if (item.color !== undefined && item.text === undefined && item.radius !== undefined) {
                return item.color;
            }
            return null;
        }

        // What `text` is drawn on: the fills of its ancestors down to the
        // first opaque one (the stage at the latest), composed.
        function backgroundOf(text) {
            const layers = [];
            for (let item = text.parent; item !== null; item = item.parent) {
                const fill = fillOf(item);
                if (fill !== null && fill.a > 0) {
                    layers.push(fill);
                    if (fill.a >= 0.99) {
                        break;
                    }
                }
                if (item === stage) {
                    break;
                }
            }
            let shown = layers.length > 0 ? layers[layers.length - 1] : Theme.surface;
            for (let i = layers.length - 2; i >= 0; --i) {
                shown = over(layers[i], shown);
            }
            return shown;
        }

        function isGlyph(text) {
            if (text.font.family === Typography.iconFamily) {
                return true;
            }
            const first = text.text.codePointAt(0);
            return text.text.length <= 2 && first >= 0x1F000;
        }

        function shownTexts(item, found) {
            if (!item.visible || item.opacity < 1 || item.enabled === false) {
                return found;
            }
            if (item.text !== undefined && item.color !== undefined && item.font !== undefined
                    && String(item.text).length > 0 && !isGlyph(item)) {
                found.push(item);
            }
            const kids = item.children;
            let holdsContent = false;
            for (let i = 0; i < kids.length; ++i) {
                holdsContent = holdsContent || kids[i] === item.contentItem;
                shownTexts(kids[i], found);
            }
            if (item.contentItem !== undefined && item.contentItem !== null && !holdsContent) {
                shownTexts(item.contentItem, found);
            }
            return found;
        }

        // Every shown text of `item` against its background.
        function checkTexts(item, tag) {
            waitForRendering(item);
            const texts = shownTexts(item, []);
            verify(texts.length > 0, `${tag}: no text found`);
            for (const text of texts) {
                const background = backgroundOf(text);
                const drawn = over(text.color, background);
                const value = ratio(drawn, background);
                verify(value >= 4.5, `${tag}: "${text.text}" ${text.color} on ${background}: ${value.toFixed(2)}:1`);
            }
        }

        function init() {
            Harness.setDark(false);
        }

        function cleanupTestCase() {
            Harness.setDark(false);
        }

        function test_componentsInBothSchemes_data() {
            return [
                { tag: "period", component: periodTile, properties: { selected: false } },
                { tag: "period selected", component: periodTile, properties: { selected: true } },
                { tag: "method", component: methodCard, properties: { selected: false } },
                { tag: "method selected", component: methodCard, properties: { selected: true } },
                { tag: "plan", component: planCard, properties: {} },
                { tag: "filled button", component: filledButton, properties: {} },
                { tag: "tonal button", component: tonalButton, properties: {} },
                { tag: "outlined button", component: outlinedButton, properties: {} },
                { tag: "text button", component: textButton, properties: {} },
                { tag: "text button on a container", component: textButtonOnContainer, properties: {} },
                { tag: "chip", component: chip, properties: {} },
                { tag: "selected row", component: selectedRow, properties: {} },
                { tag: "tab bar", component: tabBar, properties: {} },
            ];
        }

        function test_componentsInBothSchemes(data) {
            for (const dark of [false, true]) {
                Harness.setDark(dark);
                const item = createTemporaryObject(data.component, stage, data.properties);
                verify(item !== null, data.tag);
                checkTexts(item, `${data.tag} ${dark ? "dark" : "light"}`);
                item.destroy();
            }
        }

        // The balance card of the payment page, chosen and not.
        function test_theBalanceCardInBothSchemes() {
            Harness.signInToPanel();
            Harness.setAccountFunds(100);
            const navigator = createTemporaryObject(storeNavigator, stage);
            const plans = navigator.currentItem;
            tryVerify(() => plans.model !== null && !plans.model.loading && plans.model.hasPlans);
            let choose = null;
            tryVerify(() => (choose = findChild(plans, "choosePlan")) !== null && choose.visible);
            mouseClick(choose);
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            mouseClick(findChild(navigator.currentItem, "buyNow"));
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);
            const payment = navigator.currentItem;
            tryVerify(() => !payment.model.loading);
            const card = findChild(payment, "balanceCard");
            tryVerify(() => card.visible);
            for (const useBalance of [false, true]) {
                payment.model.useBalance = useBalance;
                tryCompare(payment.model, "useBalance", useBalance);
                for (const dark of [false, true]) {
                    Harness.setDark(dark);
                    checkTexts(card, `balance ${useBalance ? "used" : "unused"} ${dark ? "dark" : "light"}`);
                }
            }
            Harness.resetPanelAccount();
        }
    }

    Component {
        id: storeNavigator
        Navigator {
            anchors.fill: parent
            initialItem: PurchasePage {}
        }
    }
}
