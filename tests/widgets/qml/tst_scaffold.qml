import QtQuick
import QtTest
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 800
    height: 600

    property var reports: []

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: Item {}
    }

    Component {
        id: searchPage
        CommonScaffold {
            title: "Proxies"
            searchable: true
            onSearched: text => root.reports.push(text)
        }
    }

    Component {
        id: guardedPage
        CommonPopScope {
            property bool answer: false
            id: guard
            popHandler: () => guard.answer
        }
    }

    TestCase {
        name: "Scaffold"
        when: windowShown

        function init() {
            root.reports = [];
            navigator.pushPage(searchPage, {});
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
        }

        function cleanup() {
            while (navigator.depth > 1) {
                navigator.popPage(undefined);
            }
            tryCompare(navigator, "busy", false);
        }

        function enterSearch(page) {
            mouseClick(findChild(page, "searchButton"));
            compare(page.searching, true);
            const field = findChild(page, "searchField");
            tryCompare(field, "activeFocus", true);
            return field;
        }

        function test_typingReportsTheWholeTextAndCloseClearsThenLeaves() {
            const page = navigator.currentItem;
            enterSearch(page);
            keyClick(Qt.Key_H);
            keyClick(Qt.Key_K);
            compare(root.reports, ["h", "hk"]);
            const close = findChild(page, "closeButton");
            mouseClick(close);
            compare(root.reports, ["h", "hk", ""]);
            compare(page.searching, true);
            mouseClick(close);
            compare(page.searching, false);
            compare(root.reports, ["h", "hk", ""]);
        }

        function test_backWhileSearchingLeavesTheSearchAndKeepsThePage() {
            const page = navigator.currentItem;
            enterSearch(page);
            keyClick(Qt.Key_A);
            navigator.back();
            compare(navigator.depth, 2);
            compare(page.searching, false);
            compare(root.reports, ["a", ""]);
            navigator.back();
            tryCompare(navigator, "depth", 1);
        }

        function test_theBackBlockIsOnWhileSearchingAndOffAfter() {
            const page = navigator.currentItem;
            const blocks = KitProbe.blocks;
            const unblocks = KitProbe.unblocks;
            mouseClick(findChild(page, "searchButton"));
            compare(page.searching, true);
            compare(KitProbe.blocks, blocks); // one frame late
            tryCompare(KitProbe, "blocks", blocks + 1);
            page.handleExitSearching();
            compare(KitProbe.unblocks, unblocks);
            tryCompare(KitProbe, "unblocks", unblocks + 1);
            compare(KitProbe.blocks, blocks + 1);
        }

        function test_aPopScopeAnsweringFalseKeepsThePage() {
            const guarded = navigator.pushPage(guardedPage, {});
            tryCompare(navigator, "depth", 3);
            tryCompare(navigator, "busy", false);
            navigator.back();
            compare(navigator.depth, 3);
            guarded.answer = true;
            navigator.back();
            tryCompare(navigator, "depth", 2);
        }
    }
}
