// The route stack the screens live in: pages (sliding in on mobile, fading
// over 200 ms otherwise), and above them an overlay layer for side sheets,
// bottom sheets and popups. A route covers this navigator, not the window;
// a view finds its navigator with KitRules.navigatorOf(item). back() closes
// the top overlay route, else asks the top page (its requestPop(), when it
// has one) and pops it; popToFirst() closes every route above the first page.
//
// The form of a sheet follows the window's view mode (mobile up to 600
// wide): showSheet gives a bottom sheet on mobile and a 360-wide side sheet
// otherwise; showExtend pushes a page on mobile (or when `forceFull`) and
// opens a side sheet otherwise. The content component receives `sheetType`;
// results reach `closed` (nothing when the sheet is dismissed).
// takeRoutes() and restoreRoutes() move the pages above the first one to
// another navigator, alive.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Item {
    id: root

    enum SheetType { Page, BottomSheet, SideSheet }

    readonly property bool isNavigator: true
    property alias initialItem: stack.initialItem
    readonly property bool isMobile: KitRules.isMobile(root.Window.width)
    readonly property int depth: stack.depth
    // A page transition runs (pages take no input meanwhile).
    readonly property bool busy: stack.busy
    readonly property Item currentItem: stack.currentItem
    readonly property int overlayCount: overlay.children.length
    // The pages pushed here or moved here, each with what runs when it is
    // popped with a result: [{ page, closed }].
    property var _routes: []
    // Popped pages, destroyed once their transition is over.
    property var _leaving: []
    property int _nextKey: 1
    // The side and bottom sheets' frames, each made when first shown.
    readonly property ComponentCache _sheetFrames: ComponentCache {}

    // Pushes a page; closed(result) runs when it is popped with a result.
    // The page is made here, not by the stack, so that it can move to
    // another navigator alive, with its state and what it opened.
    function pushPage(component, properties, closed) {
        const page = KitRules.makePage(component, stack, properties === undefined ? {} : properties);
        if (page === null) {
            return null;
        }
        // Sized by its maker, the page follows the stack it stands in
        // itself, whichever navigator that is.
        page.width = Qt.binding(() => page.parent === null ? 0 : page.parent.width);
        page.height = Qt.binding(() => page.parent === null ? 0 : page.parent.height);
        stack.push(page);
        const key = root._nextKey++;
        page.objectName = page.objectName.length > 0 ? page.objectName : "page" + key;
        root._routes.push({ page: page, closed: closed });
        return page;
    }

    // Sets the first page, an item its caller owns (it goes back to its
    // parent when it leaves the stack).
    function setFirstPage(item) {
        if (stack.depth === 0) {
            root._pushAtOnce(item);
        }
    }

    // Empties the stack at once: the pages above the first are destroyed,
    // the first goes back to its owner.
    function clearPages() {
        for (let i = stack.depth - 1; i >= 1; --i) {
            root._forget(stack.get(i, StackView.DontLoad));
        }
        stack.clear(StackView.Immediate);
        root._reap();
    }

    // Takes the pages above the first one off this navigator at once, alive,
    // and gives them back bottom first, for restoreRoutes() of another.
    function takeRoutes() {
        const routes = [];
        for (let i = 1; i < stack.depth; ++i) {
            const page = stack.get(i, StackView.DontLoad);
            const at = root._indexOfRoute(page);
            if (at >= 0) {
                routes.push(root._routes[at]);
                root._routes.splice(at, 1);
            }
        }
        if (stack.depth > 1) {
            stack.pop(stack.get(0, StackView.DontLoad), StackView.Immediate);
        }
        return routes;
    }

    // Pushes what takeRoutes() gave, at once.
    function restoreRoutes(routes) {
        for (const route of routes) {
            root._pushAtOnce(route.page);
            root._routes.push(route);
        }
    }

    // A page pushed without a transition may still hold where the enter
    // transitions start (faded out, off to the side): it is shown as it
    // ends.
    function _pushAtOnce(page) {
        stack.push(page, {}, StackView.Immediate);
        page.opacity = 1;
        page.x = 0;
    }

    // Pops the top page; a result other than undefined goes to its caller.
    function popPage(result) {
        if (stack.depth <= 1) {
            return false;
        }
        const page = stack.pop();
        const at = root._indexOfRoute(page);
        const closed = at >= 0 ? root._routes[at].closed : undefined;
        root._forget(page);
        root._reap();
        if (closed !== undefined && closed !== null && result !== undefined) {
            closed(result);
        }
        return true;
    }

    // Closes the overlay routes and pops every page above the first one;
    // none of them hands back a result.
    function popToFirst() {
        for (let i = overlay.children.length - 1; i >= 0; --i) {
            const route = overlay.children[i];
            if (typeof route.dismiss === "function") {
                route.dismiss();
            }
        }
        if (stack.depth <= 1) {
            return;
        }
        for (let i = stack.depth - 1; i >= 1; --i) {
            root._forget(stack.get(i, StackView.DontLoad));
        }
        stack.pop(null);
        root._reap();
    }

    // The page at a depth (0 the first); null outside.
    function pageAt(index) {
        return index >= 0 && index < stack.depth ? stack.get(index, StackView.DontLoad) : null;
    }

    // Removes the page `item` wherever it stands, with the pages above it
    // (a StackView takes pages off its top only); none of them hands back
    // a result. The first page stays.
    function removePage(item) {
        let found = -1;
        for (let i = 1; i < stack.depth && found < 0; ++i) {
            if (stack.get(i, StackView.DontLoad) === item) {
                found = i;
            }
        }
        if (found < 0) {
            return false;
        }
        for (let i = stack.depth - 1; i >= found; --i) {
            root._forget(stack.get(i, StackView.DontLoad));
        }
        stack.pop(stack.get(found - 1, StackView.DontLoad));
        root._reap();
        return true;
    }

    // Pops the page `item`, when it is the top one.
    function popItem(item, result) {
        if (stack.currentItem === item) {
            root.popPage(result);
        }
    }

    function _indexOfRoute(page) {
        return root._routes.findIndex(route => route.page === page);
    }

    // A page leaving the stack: destroyed once no transition shows it.
    function _forget(page) {
        const at = root._indexOfRoute(page);
        if (at >= 0) {
            root._routes.splice(at, 1);
            root._leaving.push(page);
        }
    }

    function _reap() {
        if (stack.busy) {
            return;
        }
        const leaving = root._leaving;
        root._leaving = [];
        for (const page of leaving) {
            KitRules.disposePage(page);
        }
    }

    function showSheet(component, properties, scrollControlled, closed) {
        const props = Object.assign({}, properties === undefined ? {} : properties);
        if (root.isMobile) {
            props.sheetType = Navigator.BottomSheet;
            return root.showBottomSheet(component, props, scrollControlled === true, closed);
        }
        props.sheetType = Navigator.SideSheet;
        return root.showSideSheet(component, props, KitRules.sideSheetWidth, true, closed);
    }

    // options: { maxWidth, blur (default true), forceFull }
    function showExtend(component, properties, options, closed) {
        const extend = options === undefined ? {} : options;
        const props = Object.assign({}, properties === undefined ? {} : properties);
        if (root.isMobile || extend.forceFull === true) {
            props.sheetType = Navigator.Page;
            return root.pushPage(component, props, closed);
        }
        props.sheetType = Navigator.SideSheet;
        return root.showSideSheet(component, props,
                                  extend.maxWidth === undefined ? KitRules.sideSheetWidth : extend.maxWidth,
                                  extend.blur !== false, closed);
    }

    function showSideSheet(component, properties, maxWidth, blur, closed) {
        // Made from its file when first shown: its blur brings in the
        // graphical effects and their shader compiler, which the first screen
        // does not need.
        return root._sheetFrames.load(Qt.resolvedUrl("SideSheetRoute.qml")).createObject(overlay, {
            content: component,
            contentProperties: properties,
            maxWidth: maxWidth,
            blur: blur,
            closedCallback: closed === undefined ? null : closed,
            blurSource: stack,
        });
    }

    function showBottomSheet(component, properties, scrollControlled, closed) {
        // Made from its file when first shown, as the side sheet.
        return root._sheetFrames.load(Qt.resolvedUrl("BottomSheetRoute.qml")).createObject(overlay, {
            content: component,
            contentProperties: properties,
            scrollControlled: scrollControlled,
            closedCallback: closed === undefined ? null : closed,
        });
    }

    // Adds an item to the overlay layer (popups); it is removed when destroyed.
    function addOverlay(component, properties) {
        return component.createObject(overlay, properties === undefined ? {} : properties);
    }

    function back() {
        if (overlay.children.length > 0) {
            const top = overlay.children[overlay.children.length - 1];
            if (typeof top.dismiss === "function") {
                top.dismiss();
                return;
            }
        }
        const page = stack.currentItem;
        if (page !== null && typeof page.requestPop === "function") {
            if (!page.requestPop()) {
                return;
            }
        }
        // A page that hands something back (an editor) gives it on leaving.
        root.popPage(page !== null && typeof page.pageResult === "function" ? page.pageResult() : undefined);
    }

    StackView {
        id: stack
        anchors.fill: parent
        onBusyChanged: root._reap()

        pushEnter: root.isMobile ? slideIn : fadeIn
        pushExit: root.isMobile ? slideOutLeft : stay
        popEnter: root.isMobile ? slideInLeft : stay
        popExit: root.isMobile ? slideOut : fadeOut
    }

    Transition {
        id: slideIn
        XAnimator { from: root.width; to: 0; duration: 300 * KitRules.motion; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideOut
        XAnimator { from: 0; to: root.width; duration: 300 * KitRules.motion; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideOutLeft
        XAnimator { from: 0; to: -root.width / 3; duration: 300 * KitRules.motion; easing.type: Easing.OutCubic }
    }
    Transition {
        id: slideInLeft
        XAnimator { from: -root.width / 3; to: 0; duration: 300 * KitRules.motion; easing.type: Easing.OutCubic }
    }
    Transition {
        id: fadeIn
        OpacityAnimator { from: 0; to: 1; duration: 200 * KitRules.motion }
    }
    Transition {
        id: fadeOut
        OpacityAnimator { from: 1; to: 0; duration: 200 * KitRules.motion }
    }
    Transition {
        id: stay
    }

    Item {
        id: overlay
        anchors.fill: parent
        z: 1
    }
}
