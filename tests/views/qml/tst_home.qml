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
