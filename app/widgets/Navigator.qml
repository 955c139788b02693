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
// another navigator (made anew there, as they were pushed).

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
    property var _closers: ({})
    // How each page was pushed, by its name: its component and properties.
    property var _pushed: ({})
    property int _nextKey: 1
    // The side and bottom sheets' frames, each made when first shown.
    readonly property ComponentCache _routes: ComponentCache {}

    // Pushes a page; closed(result) runs when it is popped with a result.
    function pushPage(component, properties, closed) {
        const key = root._nextKey++;
        const page = stack.push(component, properties === undefined ? {} : properties);
        if (page !== null) {
            page.objectName = page.objectName.length > 0 ? page.objectName : "page" + key;
            root._closers[page.objectName] = closed;
            root._pushed[page.objectName] = { component: component, properties: properties };
        }
        return page;
    }

    // Takes the pages above the first one off this navigator at once and
    // gives back how they were pushed, bottom first, for restoreRoutes().
    function takeRoutes() {
        const routes = [];
        for (let i = 1; i < stack.depth; ++i) {
            const page = stack.get(i, StackView.DontLoad);
            const pushed = page !== null ? root._pushed[page.objectName] : undefined;
            if (pushed !== undefined) {
                routes.push({ component: pushed.component, properties: pushed.properties,
                              routeName: KitRules.routeNameOf(page) });
            }
            if (page !== null) {
                delete root._closers[page.objectName];
                delete root._pushed[page.objectName];
            }
        }
        if (stack.depth > 1) {
            stack.pop(null, StackView.Immediate);
        }
        return routes;
    }

    // Pushes what takeRoutes() gave, at once.
    function restoreRoutes(routes) {
        for (const route of routes) {
            const page = stack.push(route.component, route.properties === undefined ? {} : route.properties,
                                    StackView.Immediate);
            if (page === null) {
                continue;
            }
            const key = root._nextKey++;
            page.objectName = page.objectName.length > 0 ? page.objectName : "page" + key;
            root._pushed[page.objectName] = { component: route.component, properties: route.properties };
            if (route.routeName.length > 0) {
                KitRules.setRouteName(page, route.routeName);
            }
        }
    }

    // Pops the top page; a result other than undefined goes to its caller.
    function popPage(result) {
        if (stack.depth <= 1) {
            return false;
        }
        const page = stack.pop();
        const closed = root._closers[page.objectName];
        delete root._closers[page.objectName];
        delete root._pushed[page.objectName];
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
            const page = stack.get(i, StackView.DontLoad);
            if (page !== null) {
                delete root._closers[page.objectName];
                delete root._pushed[page.objectName];
            }
        }
        stack.pop(null);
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
            const page = stack.get(i, StackView.DontLoad);
            if (page !== null) {
                delete root._closers[page.objectName];
                delete root._pushed[page.objectName];
            }
        }
        stack.pop(stack.get(found - 1, StackView.DontLoad));
        return true;
    }

    // Pops the page `item`, when it is the top one.
    function popItem(item, result) {
        if (stack.currentItem === item) {
            root.popPage(result);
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
        return root._routes.load(Qt.resolvedUrl("SideSheetRoute.qml")).createObject(overlay, {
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
        return root._routes.load(Qt.resolvedUrl("BottomSheetRoute.qml")).createObject(overlay, {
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
