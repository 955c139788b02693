import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 1100
    height: 760

    onWidthChanged: Controller.updateViewSize(width, height)
    onHeightChanged: Controller.updateViewSize(width, height)
    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: appNavigator
        anchors.fill: parent
        initialItem: HomePage {}
    }

    Component {
        id: cardComponent
        ProxyCard {
            width: 220
            height: 104
            name: "jp-01"
            type: "Socks5"
            desc: "Socks5"
            delayKind: ProxyDelayKind.Untested
            delayText: ""
            delayColor: "black"
            selected: false
            pinned: false
        }
    }

    // The style sheet's choices of the group icon style and of the layout
    // type, which store the proxies style as the sheet does.
    ProxiesStyleChoices {
        id: iconChoices
        section: 4
    }
    ProxiesStyleChoices {
        id: typeChoices
        section: 0
    }

    TestCase {
        name: "Proxies"
        when: windowShown

        readonly property HomePage home: appNavigator.currentItem as HomePage
        readonly property ProxiesView page: home.pageView.currentPage as ProxiesView

        function names(prefix, count) {
            const list = [];
            for (let i = 0; i < count; ++i) {
                list.push(prefix + i);
            }
            return list;
        }

        // Stores the fields of the style that `changes` names (`iconStyle`,
        // `type`) by their values' names.
        function setStyle(changes) {
            for (const [field, choices] of [["iconStyle", iconChoices], ["type", typeChoices]]) {
                if (changes[field] === undefined) {
                    continue;
                }
                let row = -1;
                for (let i = 0; i < choices.rowCount(); ++i) {
                    if (choices.data(choices.index(i, 0), ProxiesStyleChoices.ValueRole) === changes[field]) {
                        row = i;
                    }
                }
                verify(row >= 0, field + ": " + changes[field]);
                choices.choose(row);
            }
        }

        function init() {
            Harness.setProxyGroups([
                { name: "Proxy", type: "Selector", proxies: ["HK-01", "jp-01", "Auto"].concat(names("us-", 40)) },
                { name: "Auto", type: "URLTest", proxies: ["HK-01", "jp-01"], now: "HK-01" },
                { name: "Japan", type: "Selector", proxies: ["jp-01", "jp-02"] },
                { name: "Balance", type: "LoadBalance", proxies: ["jp-02"] },
            ]);
            setStyle({ type: "tab", iconStyle: "standard" });
            Controller.toPage(Page.Proxies);
            tryCompare(AppState, "currentPageLabel", "proxies");
            tryVerify(() => page !== null);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            root.Window.window.update();
            waitForRendering(root);
        }

        function cleanup() {
            KitRules.motion = 0;
            const navigator = home.pageView.currentNavigator;
            while (navigator !== null && navigator.overlayCount > 0) {
                const count = navigator.overlayCount;
                navigator.back();
                tryVerify(() => navigator.overlayCount < count);
            }
            if (page !== null) {
                page.handleExitSearching();
            }
        }

        function tabView() {
            // The page may be made again (a core restart): wait for one with its tabs.
            tryVerify(() => page !== null && page.tabView !== null);
            return page.tabView;
        }

        function test_searchHidesProxiesAndEmptyGroupsAndIsClearedOnLeaving() {
            const tabs = tabView().tabs;
            page.searching = true;
            page.searched("JP-01");
            tryCompare(tabs, "names", ["Proxy", "Auto", "Japan"]);
            // A group name alone finds nothing.
            page.searched("balance");
            tryCompare(tabs, "names", []);
            verify(findChild(page, "proxyGrid") === null || !findChild(page, "proxyGrid").visible);
            page.searched("hk");
            tryCompare(tabs, "names", ["Proxy", "Auto"]);

            Controller.toPage(Page.Dashboard);
            tryCompare(AppState, "currentPageLabel", "dashboard");
            Controller.toPage(Page.Proxies);
            tryCompare(page, "searching", false);
            tryCompare(tabs, "names", ["Proxy", "Auto", "Japan", "Balance"]);
        }

        function test_aCurrentGroupNotShownSelectsTheFirstTabAndIsStored() {
            const tabs = tabView().tabs;
            tabs.selectGroup("Japan");
            tryVerify(() => Harness.currentGroupName() === "Japan");
            // Hiding Japan moves to the first tab and stores it.
            page.searching = true;
            page.searched("hk");
            tryCompare(tabs, "currentIndex", 0);
            tryVerify(() => Harness.currentGroupName() === "Proxy");
        }

        function test_thePagesShowTheCurrentGroupAndASwipeMakesTheNextOneCurrent() {
            const view = tabView();
            const tabs = view.tabs;
            const pages = findChild(view, "groupPages");
            tabs.selectGroup("Japan");
            tryCompare(pages, "currentIndex", 2);
            // Groups before it filtered out: the same group stays shown.
            page.searching = true;
            page.searched("jp-02");
            tryCompare(tabs, "names", ["Japan", "Balance"]);
            compare(tabs.currentGroupName, "Japan");
            tryCompare(pages, "currentIndex", 0);
            tryVerify(() => view.currentPage !== null && view.currentPage.groupName === "Japan");
            tryVerify(() => Harness.currentGroupName() === "Japan");
            // A swipe to the next page makes its group the current one.
            pages.Window.window.update();
            waitForRendering(pages);
            mouseDrag(pages, pages.width * 0.8, pages.height / 2, -pages.width * 0.6, 0);
            tryCompare(tabs, "currentGroupName", "Balance");
            tryCompare(pages, "currentIndex", 1);
            tryVerify(() => view.currentPage !== null && view.currentPage.groupName === "Balance");
            tryVerify(() => Harness.currentGroupName() === "Balance");
        }

        // Global mode puts GLOBAL in front of the groups and makes it
        // current: its tab is in sight whatever the strip showed before, and
        // the wheel scrolls the strip both ways.
        function test_theCurrentTabIsInSightAndTheWheelScrollsTheStrip() {
            const extra = names("Region-", 16);
            const groups = [{ name: "GLOBAL", type: "Selector", proxies: ["Proxy", "Japan"].concat(extra) },
                            { name: "Proxy", type: "Selector", proxies: ["HK-01", "jp-01"] },
                            { name: "Japan", type: "Selector", proxies: ["jp-01", "jp-02"] }];
            for (const name of extra) {
                groups.push({ name: name, type: "Selector", proxies: ["HK-01"] });
            }
            Controller.changeMode(Modes.Rule);
            Harness.setProxyGroups(groups);
            const view = tabView();
            tryCompare(view.tabs, "names", ["Proxy", "Japan"].concat(extra));
            const strip = findChild(view, "tabStrip");
            tryVerify(() => view.overflow);
            const inSight = name => {
                const tab = findChild(strip, "tab_" + name);
                if (tab === null) {
                    return false;
                }
                const left = tab.mapToItem(strip, 0, 0).x;
                return left >= -0.5 && left + tab.width <= strip.width + 0.5;
            };
            // The last group current: the strip scrolled to its end.
            view.tabs.selectGroup(extra[extra.length - 1]);
            tryVerify(() => inSight(extra[extra.length - 1]));

            Controller.changeMode(Modes.Global);
            tryCompare(view.tabs, "names", ["GLOBAL", "Proxy", "Japan"].concat(extra));
            tryCompare(view.tabs, "currentGroupName", "GLOBAL");
            tryVerify(() => inSight("GLOBAL"));
            compare(strip.contentX, strip.originX);

            // The wheel: down moves on to the end's side, up back to the start.
            const x = strip.width / 2;
            const y = strip.height / 2;
            mouseWheel(strip, x, y, 0, -120);
            tryVerify(() => strip.contentX > strip.originX);
            const moved = strip.contentX;
            mouseWheel(strip, x, y, 0, 120);
            tryVerify(() => strip.contentX < moved);
            compare(strip.contentX, strip.originX);

            Controller.changeMode(Modes.Rule);
            tryCompare(view.tabs, "names", ["Proxy", "Japan"].concat(extra));
        }

        function test_theGroupSheetMovesToItsTabAndCloses() {
            const view = tabView();
            view.showMoreMenu();
            const navigator = home.pageView.currentNavigator;
            tryVerify(() => findChild(navigator, "groupChoice_Japan") !== null);
            mouseClick(findChild(navigator, "groupChoice_Japan"));
            tryCompare(view.tabs, "currentGroupName", "Japan");
            tryVerify(() => Harness.currentGroupName() === "Japan");
            tryCompare(navigator, "overlayCount", 0, 2000);
        }

        function test_twoQuickPressesOfTheFloatingButtonRunOneTest() {
            // The core connected, with the groups of this test.
            if (AppState.coreStatus !== "connected") {
                Controller.restartCore();
                tryCompare(AppState, "coreStatus", "connected", 20000);
                // The groups the new connection reads land before this test's own.
                verify(Harness.waitForRest());
                init();
            }
            const view = tabView();
            view.tabs.selectGroup("Japan");
            const before = Harness.requestCount("asyncTestDelay");
            const button = findChild(page, "delayTestButton");
            verify(button !== null);
            button.press();
            button.press();
            tryVerify(() => Harness.requestCount("asyncTestDelay") >= before + 2, 5000);
            tryVerify(() => !view.tester.running, 10000);
            // Whatever the new connection refreshes lands before the next test.
            verify(Harness.waitForRest());
            compare(Harness.requestCount("asyncTestDelay"), before + 2);
        }

        function test_theSheetsLayoutSwitchAddsOrRemovesTheIconStyleSection() {
            page.openSettings();
            const navigator = home.pageView.currentNavigator;
            tryVerify(() => findChild(navigator, "proxiesSetting") !== null);
            const sheet = findChild(navigator, "proxiesSetting");
            const iconStyle = findChild(sheet, "section_iconStyle");
            compare(iconStyle.visible, false);
            sheet.Window.window.update();
            waitForRendering(sheet);
            mouseClick(findChild(sheet, "choice_type_list"));
            tryCompare(iconStyle, "visible", true);
            tryVerify(() => page.listView !== null);
            sheet.Window.window.update();
            waitForRendering(sheet);
            mouseClick(findChild(sheet, "choice_type_tab"));
            tryCompare(iconStyle, "visible", false);
            tryVerify(() => page.tabView !== null);
        }

        function test_aDelayChangeFadesThroughToTheNewAppearance() {
            // This checks the fade itself: at its real speed.
            KitRules.motion = 1;
            const card = createTemporaryObject(cardComponent, root);
            const face = findChild(card, "delayFace");
            const bolt = findChild(card, "delayBolt");
            const text = findChild(card, "delayText");
            verify(bolt.visible);
            let lowest = 1;
            const watchOpacity = () => lowest = Math.min(lowest, face.opacity);
            face.opacityChanged.connect(watchOpacity);
            card.delayKind = ProxyDelayKind.Delay;
            card.delayText = "120 ms";
            // The bolt stays while it fades out; then the text fades in.
            verify(bolt.visible && !text.visible);
            tryVerify(() => text.visible && face.opacity === 1, 1000);
            face.opacityChanged.disconnect(watchOpacity);
            verify(lowest < 0.5);
            compare(text.text, "120 ms");
            // Another value in the same appearance shows at once.
            card.delayText = "80 ms";
            compare(text.text, "80 ms");
            compare(face.opacity, 1);
            // A card given to another proxy shows its delay without fading;
            // a running test shows the spinner.
            card.delayKind = ProxyDelayKind.Testing;
            card.settle();
            const spinner = findChild(card, "delaySpinner");
            verify(spinner.visible && spinner.running && spinner.width > 0);
            verify(!bolt.visible && !text.visible);
            compare(face.opacity, 1);
        }

        function test_theListKeepsItsOffsetAndATapAfterScrollingSelectsTheTappedCard() {
            setStyle({ type: "list" });
            tryVerify(() => page.listView !== null);
            let list = page.listView;
            tryVerify(() => findChild(list, "groupHeader_Proxy") !== null);
            mouseClick(findChild(findChild(list, "groupHeader_Proxy"), "foldButton"));
            tryVerify(() => Harness.unfoldSet().length === 1);
            tryVerify(() => list.flickable.contentHeight - list.flickable.height > 400);
            // Far enough that the first rows are no longer drawn.
            list.flickable.contentY = 300;
            tryVerify(() => findChild(list, "proxyCard_us-30") !== null);
            list.Window.window.update();
            waitForRendering(list);
            const card = findChild(list, "proxyCard_us-30");
            // A card handed out after scrolling has its surface, drawn
            // beneath all the cards, right under it.
            const surface = findChild(card, "cardSurface");
            verify(surface.parent !== card && surface.visible);
            const corner = surface.mapToItem(card, 0, 0);
            compare(Qt.rect(corner.x, corner.y, surface.width, surface.height), Qt.rect(0, 0, card.width, card.height));
            mouseClick(card);
            tryVerify(() => card.selected);

            setStyle({ type: "tab" });
            tryVerify(() => page.tabView !== null);
            setStyle({ type: "list" });
            tryVerify(() => page.listView !== null);
            list = page.listView;
            tryCompare(list.flickable, "contentY", 300);

            list.model.toggle("Proxy");
            tryVerify(() => Harness.unfoldSet().length === 0);
            setStyle({ type: "tab" });
        }

        // Cards already drawn take the colours of a scheme switched to
        // while they show, selected or not, in either layout; so do the list's
        // group headers.
        function test_cardsFollowALiveThemeSwitch() {
            const layouts = [
                { type: "tab", view: () => tabView() },
                { type: "list", view: () => page.listView },
            ];
            try {
                for (const layout of layouts) {
                    setStyle({ type: layout.type });
                    tryVerify(() => page !== null && layout.view() !== null);
                    const view = layout.view();
                    if (layout.type === "list" && Harness.unfoldSet().indexOf("Proxy") < 0) {
                        view.model.toggle("Proxy");
                    }
                    tryVerify(() => findChild(view, "proxyCard_jp-01") !== null, 5000, layout.type);
                    mouseMove(root, root.width - 1, root.height - 1);
                    for (const dark of [true, false]) {
                        Harness.setDark(dark);
                        compare(Theme.isDark, dark);
                        for (const name of ["proxyCard_HK-01", "proxyCard_jp-01"]) {
                            const card = findChild(view, name);
                            const surface = findChild(card, "cardSurface");
                            const tag = layout.type + " " + name + (dark ? " dark" : " light");
                            compare(surface.border.color.toString(),
                                    KitRules.cardBorder(Theme, false, card.selected, card.interacting).toString(), tag);
                            compare(card.foreground.toString(),
                                    KitRules.cardForeground(Theme, false, card.selected).toString(), tag);
                            compare(surface.color.toString(),
                                    KitRules.cardBackground(Theme, false, card.selected).toString(), tag);
                        }
                        if (layout.type === "list") {
                            const header = findChild(view, "groupHeader_Proxy");
                            const tag = "header" + (dark ? " dark" : " light");
                            compare(header.background.color.toString(),
                                    KitRules.cardBackground(Theme, true, false).toString(), tag);
                            compare(header.foreground.toString(), KitRules.cardForeground(Theme, true, false).toString(),
                                    tag);
                        }
                    }
                }
            } finally {
                if (page !== null && page.listView !== null && Harness.unfoldSet().indexOf("Proxy") >= 0) {
                    page.listView.model.toggle("Proxy");
                    tryVerify(() => Harness.unfoldSet().indexOf("Proxy") < 0);
                }
                setStyle({ type: "tab" });
            }
        }

        // A card of a group reads alike in both layouts: the group's type and
        // the proxy its chain of choices ends at, the group itself while
        // nothing is chosen; a plain proxy reads its type. The list's header
        // names the type, and the chosen proxy after it only when there is one.
        function test_aGroupsCardReadsAlikeInTabsAndList() {
            Harness.setProxyGroups([
                { name: "Proxy", type: "Selector", proxies: ["Auto", "Japan", "Balance", "jp-01"] },
                { name: "Auto", type: "URLTest", proxies: ["HK-01", "jp-01"], now: "HK-01" },
                { name: "Japan", type: "Selector", proxies: ["jp-01", "jp-02"] },
                { name: "Balance", type: "LoadBalance", proxies: ["jp-02"] },
            ]);
            const cases = [
                { card: "Auto", desc: "URLTest(HK-01)", header: "URLTest · HK-01" },
                { card: "Japan", desc: "Selector(Japan)", header: "Selector" },
                { card: "Balance", desc: "LoadBalance(Balance)", header: "LoadBalance" },
                { card: "jp-01", desc: "Socks5", header: "" },
            ];
            const descOf = (view, name) => {
                const card = findChild(view, "proxyCard_" + name);
                return card === null ? "" : findChild(card, "proxyDesc").plainText;
            };

            const tabs = tabView();
            tabs.tabs.currentIndex = tabs.tabs.names.indexOf("Proxy");
            for (const entry of cases) {
                tryVerify(() => descOf(tabs, entry.card) === entry.desc, 5000, "tab " + entry.card);
            }

            setStyle({ type: "list" });
            try {
                tryVerify(() => page.listView !== null);
                const list = page.listView;
                if (Harness.unfoldSet().indexOf("Proxy") < 0) {
                    list.model.toggle("Proxy");
                }
                for (const entry of cases) {
                    tryVerify(() => descOf(list, entry.card) === entry.desc, 5000, "list " + entry.card);
                    if (entry.header.length > 0) {
                        const header = findChild(list, "groupHeader_" + entry.card);
                        verify(header !== null, entry.card);
                        compare(findChild(header, "groupTypeLine").text, entry.header, "header " + entry.card);
                    }
                }
            } finally {
                if (page.listView !== null && Harness.unfoldSet().indexOf("Proxy") >= 0) {
                    page.listView.model.toggle("Proxy");
                    tryVerify(() => Harness.unfoldSet().indexOf("Proxy") < 0);
                }
                setStyle({ type: "tab" });
            }
        }

        // Each header of the list draws its own group's icon (Base64 data, or
        // an address fetched through the file cache), the default picture
        // where the group has none, by the icon style.
        function test_listHeadersDrawEachGroupsOwnIcon() {
            const svg = Harness.serveText("/group-icon.svg",
                                          "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                          + "<rect width='8' height='8' fill='#2a2'/></svg>");
            Harness.setProxyGroups([
                { name: "Proxy", type: "Selector", proxies: ["HK-01"],
                  icon: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGPQWKABRwzEcQCGQw8By8FtbgAAAABJRU5ErkJggg==" },
                { name: "Auto", type: "URLTest", proxies: ["HK-01"], now: "HK-01", icon: svg },
                { name: "Japan", type: "Selector", proxies: ["jp-01"] },
            ]);
            const cases = [
                { group: "Proxy", own: true },
                { group: "Auto", own: true },
                { group: "Japan", own: false },
            ];
            try {
                for (const style of ["standard", "icon", "none"]) {
                    setStyle({ type: "list", iconStyle: style });
                    tryVerify(() => page.listView !== null);
                    for (const entry of cases) {
                        const tag = style + " " + entry.group;
                        tryVerify(() => findChild(page.listView, "groupHeader_" + entry.group) !== null, 5000, tag);
                        const box = findChild(findChild(page.listView, "groupHeader_" + entry.group), "groupIcon");
                        compare(box.visible, style !== "none", tag);
                        if (style === "none") {
                            continue;
                        }
                        tryCompare(findChild(box, "defaultIcon"), "visible", !entry.own, 5000, tag);
                    }
                }
                verify(Harness.servedRequests("/group-icon.svg") >= 1);
            } finally {
                setStyle({ type: "tab", iconStyle: "standard" });
            }
        }

        function test_unfoldingPersistsAndScrollToSelectedPutsTheRowUnderThePinnedHeader() {
            setStyle({ type: "list" });
            tryVerify(() => page.listView !== null);
            const list = page.listView;
            tryVerify(() => findChild(list, "groupHeader_Proxy") !== null);
            mouseClick(findChild(findChild(list, "groupHeader_Proxy"), "foldButton"));
            tryVerify(() => Harness.unfoldSet().length === 1 && Harness.unfoldSet()[0] === "Proxy");

            // The selected proxy in the fourth row, scrolled to.
            Harness.selectProxy("Proxy", "us-10");
            tryVerify(() => findChild(list, "proxyCard_us-10") !== null && findChild(list, "proxyCard_us-10").selected);
            list.model.scrollToGroupSelected("Proxy");
            verify(list.flickable.contentY > 0);
            const card = findChild(list, "proxyCard_us-10");
            verify(card !== null);
            const pinned = findChild(list, "pinnedHeader");
            const cardTop = card.mapToItem(list, 0, 0).y;
            const pinnedBottom = pinned.mapToItem(list, 0, pinned.height).y;
            compare(Math.round(cardTop), Math.round(pinnedBottom));

            mouseClick(findChild(pinned, "foldButton"));
            tryVerify(() => Harness.unfoldSet().length === 0);
            setStyle({ type: "tab" });
        }
    }
}
