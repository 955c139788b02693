// Gives every button it holds a compact style: `horizontalPadding` left and
// right and none above and below, a tap target shrunk to the button (no
// insets), a dense height of `denseSize` (icon buttons: that square), and
// (when `iconSize` is above 0) icons of that size scaled by the text scale. Buttons are styled when the theme is made
// and whenever its content changes.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property real horizontalPadding: 8
    property real iconSize: 0
    // The standard buttons' 40 made 8 smaller, as compact density does.
    property real denseSize: 32
    implicitWidth: root.childrenRect.width
    implicitHeight: root.childrenRect.height

    function _isButton(item): bool {
        return item.pressed !== undefined && item.checkable !== undefined && item.icon !== undefined
            && item.leftPadding !== undefined;
    }

    function _style(item) {
        if (root._isButton(item)) {
            item.leftPadding = root.horizontalPadding;
            item.rightPadding = root.horizontalPadding;
            item.topPadding = 0;
            item.bottomPadding = 0;
            item.topInset = 0;
            item.bottomInset = 0;
            item.leftInset = 0;
            item.rightInset = 0;
            if (item.background && item.background.implicitHeight !== undefined) {
                item.background.implicitHeight = root.denseSize;
                if (root.iconSize > 0) {
                    item.background.implicitWidth = root.denseSize;
                }
            }
            if (root.iconSize > 0) {
                item.icon.width = Qt.binding(() => root.iconSize * Typography.apFactor);
                item.icon.height = Qt.binding(() => root.iconSize * Typography.apFactor);
                if (item.contentItem && item.contentItem.size !== undefined) {
                    item.contentItem.size = Qt.binding(() => root.iconSize * Typography.apFactor);
                }
            }
        }
        for (let i = 0; i < item.children.length; ++i) {
            root._style(item.children[i]);
        }
    }

    onChildrenChanged: {
        if (root._completed) {
            root._style(root);
        }
    }
    property bool _completed: false
    Component.onCompleted: {
        root._completed = true;
        root._style(root);
    }
}
