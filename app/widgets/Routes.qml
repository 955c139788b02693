// Opens pages and sheets on the navigator an opener is in. The form follows
// the window's view mode (mobile up to 600 wide): showSheet gives a bottom
// sheet on mobile and a 360-wide side sheet otherwise; showExtend pushes a
// page on mobile (or when `forceFull`) and opens a side sheet otherwise.
// The content component receives `sheetType`; results reach `closed`
// (nothing when the sheet is dismissed).
pragma Singleton

import QtQuick
import Qel.Widgets

QtObject {
    id: root

    enum SheetType { Page, BottomSheet, SideSheet }

    // The nearest Navigator above an item, or null.
    function navigatorOf(item) {
        for (let current = item; current; current = current.parent) {
            if (current instanceof Navigator) {
                return current;
            }
        }
        return null;
    }

    function showSheet(opener, component, properties, scrollControlled, closed) {
        const navigator = root.navigatorOf(opener);
        if (navigator === null) {
            return null;
        }
        const props = Object.assign({}, properties === undefined ? {} : properties);
        if (navigator.isMobile) {
            props.sheetType = Routes.BottomSheet;
            return navigator.showBottomSheet(component, props, scrollControlled === true, closed);
        }
        props.sheetType = Routes.SideSheet;
        return navigator.showSideSheet(component, props, KitRules.sideSheetWidth, true, closed);
    }

    // options: { maxWidth, blur (default true), forceFull }
    function showExtend(opener, component, properties, options, closed) {
        const navigator = root.navigatorOf(opener);
        if (navigator === null) {
            return null;
        }
        const extend = options === undefined ? {} : options;
        const props = Object.assign({}, properties === undefined ? {} : properties);
        if (navigator.isMobile || extend.forceFull === true) {
            props.sheetType = Routes.Page;
            return navigator.pushPage(component, props, closed);
        }
        props.sheetType = Routes.SideSheet;
        return navigator.showSideSheet(component, props,
                                       extend.maxWidth === undefined ? KitRules.sideSheetWidth : extend.maxWidth,
                                       extend.blur !== false, closed);
    }
}
