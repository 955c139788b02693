import QtQuick
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 1100
    height: 700

    onWidthChanged: Controller.updateViewSize(width, height)
    onHeightChanged: Controller.updateViewSize(width, height)
    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: appNavigator
        anchors.fill: parent
        initialItem: HomePage {}
    }

    Component {
        id: detailPage
        CommonScaffold {
            objectName: "detail"
            title: "Detail"
        }
    }

    LanguageChoice {
        id: language
    }

    TestCase {
        name: "HomePage"
        when: windowShown

        readonly property HomePage home: appNavigator.currentItem as HomePage

        function init() {
            root.width = 1100;
            Controller.toPage(Page.Dashboard);
            tryCompare(AppState, "currentPageLabel", "dashboard");
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            root.Window.window.update();
            waitForRendering(root);
        }

        function test_everyBuilderHasAPage() {
            const builders = home.shell.allBuilders;
            compare(builders.length, 6);
            for (const builder of builders) {
                verify(home.pageView.componentFor(builder) !== null, builder);
            }
        }

        function test_startsOnTheDashboard() {
            compare(home.shell.currentIndex, 0);
            tryVerify(() => home.pageView.currentPage !== null);
            compare(home.pageView.currentPage.title, "Dashboard");
        }

        function test_barUpTo600RailAbove() {
            root.width = 600;
            tryCompare(home.shell, "isMobile", true);
            compare(findChild(home, "bottomBar").visible, true);
            compare(findChild(home, "sidebar").visible, false);
            root.width = 601;
            tryCompare(home.shell, "isMobile", false);
            compare(findChild(home, "bottomBar").visible, false);
            compare(findChild(home, "sidebar").visible, true);
        }

        function test_theRailShowsItsBusyBarWhileSomethingLoads() {
            const bar = findChild(home, "busyBar");
            compare(bar.visible, false);
            Harness.setLoading(true);
            tryCompare(bar, "visible", true);
            verify(bar.item !== null);
            compare(bar.item.indeterminate, true);
            compare(bar.width, findChild(home, "sidebar").height);
            Harness.setLoading(false);
            Harness.advance(1000);
            tryCompare(bar, "visible", false);
            // Kept for the next time.
            verify(bar.item !== null);
            root.width = 600;
            tryCompare(home.shell, "isMobile", true);
            Harness.setLoading(true);
            tryCompare(home.shell, "loading", true);
            compare(bar.visible, false);
            Harness.setLoading(false);
            Harness.advance(1000);
            tryCompare(home.shell, "loading", false);
        }

        function test_labelsWidenTheRailAfterAFrame() {
            tryVerify(() => AppState.sideWidth > 0);
            const labelsWere = home.shell.showLabel;
            const before = AppState.sideWidth;
            mouseClick(findChild(home, "menuButton"));
            tryCompare(home.shell, "showLabel", !labelsWere);
            tryVerify(() => AppState.sideWidth !== before);
            compare(AppState.sideWidth, root.width - findChild(home, "pageArea").width);
            compare(AppState.contentWidth, root.width - AppState.sideWidth);
            mouseClick(findChild(home, "menuButton"));
            tryCompare(AppState, "sideWidth", before);
        }

        function test_backClosesTheRouteThenReachesTheController() {
            const navigator = home.pageView.currentNavigator;
            navigator.pushPage(detailPage);
            tryCompare(navigator, "depth", 2);
            const hides = Harness.hides;
            keyClick(Qt.Key_Left, Qt.AltModifier);
            tryCompare(navigator, "depth", 1);
            compare(Harness.hides, hides);
            keyClick(Qt.Key_Left, Qt.AltModifier);
            tryCompare(Harness, "hides", hides + 1);
        }

        // A page pushed from an entry stays open across the breakpoint,
        // both ways: full-window on the application's navigator when
        // narrow, beside the rail in the entry's navigator when wide.
        function test_pushedPagesFollowTheViewAcrossTheBreakpoint() {
            Controller.toPage(Page.Tools);
            tryCompare(AppState, "currentPageLabel", "tools");
            // The home page itself, while a page covers it.
            const shown = home;
            tryVerify(() => shown.pageView.currentNavigator !== null);
            const wide = shown.pageView.currentNavigator;
            const pushed = wide.pushPage(detailPage, { title: "Chat" });
            KitRules.setRouteName(pushed, "supportChat");
            tryCompare(wide, "depth", 2);

            root.width = 400;
            tryCompare(shown.shell, "isMobile", true);
            tryCompare(appNavigator, "depth", 2);
            compare(appNavigator.currentItem.title, "Chat");
            compare(KitRules.routeNameOf(appNavigator.currentItem), "supportChat");
            compare(AppState.currentPageLabel, "tools");

            root.width = 1100;
            tryCompare(shown.shell, "isMobile", false);
            tryCompare(appNavigator, "depth", 1);
            compare(appNavigator.currentItem, shown);
            const again = shown.pageView.currentNavigator;
            tryCompare(again, "depth", 2);
            compare(again.currentItem.title, "Chat");
            compare(KitRules.routeNameOf(again.currentItem), "supportChat");
            verify(findChild(shown, "sidebar").visible);
            compare(AppState.currentPageLabel, "tools");
            again.popToFirst();
            tryCompare(again, "depth", 1);
        }

        function test_groupsArrivingKeepThePageShown() {
            Controller.toPage(Page.Tools);
            tryCompare(AppState, "currentPageLabel", "tools");
            Harness.setGroups(false);
            tryVerify(() => home.pageView.currentPage !== null && home.pageView.currentPage.title === "Setting");
            const count = home.shell.count;
            Harness.setGroups(true);
            tryCompare(home.shell, "count", count + 1);
            compare(AppState.currentPageLabel, "tools");
            tryVerify(() => home.pageView.currentPage !== null && home.pageView.currentPage.title === "Setting");
            compare(home.pageView.position, home.shell.pageIndex);
        }

        // Signed in at 400 px the bar holds six entries: in every language
        // each shows a name that fits whole (the short one where the page's
        // name does not), and keeps the page's name as its accessible name.
        function test_theNarrowBarsNamesFitInEveryLanguage_data() {
            return [{tag: "en", dashboard: "Dashboard"}, {tag: "ja", dashboard: "ダッシュボード"},
                    {tag: "ru", dashboard: "Панель"}, {tag: "zh_CN", dashboard: "仪表盘"}];
        }

        function test_theNarrowBarsNamesFitInEveryLanguage(data) {
            Harness.setSignedIn(true);
            root.width = 400;
            tryCompare(home.shell, "isMobile", true);
            tryCompare(home.shell, "count", 6);
            language.choose(data.tag);
            const bar = findChild(home, "bottomBar");
            tryVerify(() => findChild(bar, "barEntry5") !== null);
            tryCompare(findChild(bar, "barEntry0"), "name", data.dashboard);
            waitForRendering(bar);
            let shortened = 0;
            for (let i = 0; i < 6; ++i) {
                const entry = findChild(bar, "barEntry" + i);
                const label = findChild(entry, "barLabel");
                const tag = data.tag + " " + entry.name;
                verify(label.text.length > 0, tag);
                verify(!label.truncated, tag);
                verify(label.implicitWidth <= label.width, tag);
                compare(entry.Accessible.name, entry.name, tag);
                if (label.text !== entry.name) {
                    ++shortened;
                }
            }
            // The long names of these languages are shortened.
            verify(data.tag === "zh_CN" || shortened > 0, data.tag);
            language.choose("en");
            Harness.setSignedIn(false);
        }

        // A page with no entry gives way to the dashboard on the next turn,
        // unless a page of the list was chosen before that turn came: the
        // sign-in passes the profiles page on its way to the purchase page.
        function test_aPageWithNoEntryGivesWayToTheDashboardUnlessAnotherFollows_data() {
            return [{tag: "profiles alone", pages: [Page.Profiles], lands: "dashboard"},
                    {tag: "then the purchase page", pages: [Page.Profiles, Page.Purchase], lands: "purchase"},
                    {tag: "then the account page", pages: [Page.Profiles, Page.UserInfo], lands: "userInfo"}];
        }

        function test_aPageWithNoEntryGivesWayToTheDashboardUnlessAnotherFollows(data) {
            Controller.toPage(Page.Tools);
            tryCompare(AppState, "currentPageLabel", "tools");
            for (const page of data.pages) {
                Controller.toPage(page);
            }
            // Every posted call has run by then.
            verify(Harness.waitForRest());
            compare(AppState.currentPageLabel, data.lands);
            compare(home.shell.currentIndex, home.shell.pageIndex);
            tryVerify(() => home.pageView.position === home.shell.pageIndex);
        }

        function test_signingOutOnTheReferralPageLandsOnTheDashboard() {
            Harness.setSignedIn(true);
            tryVerify(() => {
                for (let i = 0; i < home.shell.count; ++i) {
                    if (findChild(home, "railEntry" + i) === null) {
                        return false;
                    }
                }
                return true;
            });
            Controller.toPage(Page.Referer);
            tryCompare(AppState, "currentPageLabel", "referer");
            Harness.setSignedIn(false);
            tryCompare(AppState, "currentPageLabel", "dashboard");
            compare(home.shell.currentIndex, 0);
            tryVerify(() => home.pageView.currentPage !== null && home.pageView.currentPage.title === "Dashboard");
        }
    }
}
