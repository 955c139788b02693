// The test case of the screens' Quick tests: the shell's clean-up between
// tests (open dialogs and sheets closed, the navigator back at its first
// page) and the helpers the screens' tests share. Waits are on state only:
// the kit's transitions take no time in the tests.

import QtQuick
import QtQuick.Controls
import QtTest

TestCase {
    id: root

    // The navigator the test drives, when it has one of its own.
    property Item pageNavigator: null

    when: windowShown

    // Closes the open dialogs (Escape), then pops every page above the first.
    function closeAll() {
        for (let i = 0; i < 5 && Overlay.overlay !== null && Overlay.overlay.children.length > 0; ++i) {
            keyClick(Qt.Key_Escape);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            Overlay.overlay.Window.window.update();
            waitForRendering(Overlay.overlay);
        }
        if (root.pageNavigator === null) {
            return;
        }
        while (root.pageNavigator.depth > 1) {
            tryVerify(() => !root.pageNavigator.busy);
            root.pageNavigator.popPage(undefined);
        }
        tryVerify(() => !root.pageNavigator.busy);
    }

    // Taps the row `rowName` of the current page and waits for the page it opens.
    function openPage(rowName) {
        const depth = root.pageNavigator.depth;
        mouseClick(findChild(root.pageNavigator.currentItem, rowName));
        tryVerify(() => root.pageNavigator.depth === depth + 1 && !root.pageNavigator.busy);
        tryVerify(() => root.pageNavigator.currentItem.visible);
        return root.pageNavigator.currentItem;
    }

    // The dotted paths whose values differ between two JSON objects.
    function changedPaths(before, after, prefix) {
        const paths = [];
        const keys = new Set(Object.keys(before).concat(Object.keys(after)));
        for (const key of keys) {
            const a = before[key];
            const b = after[key];
            const path = prefix === undefined ? key : prefix + "." + key;
            if (a !== null && b !== null && typeof a === "object" && typeof b === "object" && !Array.isArray(a)) {
                paths.push(...root.changedPaths(a, b, path));
            } else if (JSON.stringify(a) !== JSON.stringify(b)) {
                paths.push(path);
            }
        }
        return paths;
    }
}
