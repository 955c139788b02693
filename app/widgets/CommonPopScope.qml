// Lets a page decide whether back leaves it: as a page of a Navigator it is
// never popped by a back request directly; the navigator asks requestPop(),
// which answers with `popHandler` (a function returning a boolean), and only
// true pops the page.

pragma ComponentBehavior: Bound

import QtQuick

Item {
    id: root

    property var popHandler: function () { return true; }
    default property alias content: root.data

    function requestPop(): bool {
        const handler = root.popHandler;
        return handler() === true;
    }
}
