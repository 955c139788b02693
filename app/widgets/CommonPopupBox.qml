// Wraps the button that opens an anchored popup: open() places `popup` on
// the navigator's overlay with its top-right corner 48 right of and 8 above
// the button's top-left corner, kept 16 from the right and bottom edges,
// and plays the 250 ms ease-out-back grow. A tap outside closes it.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property Component popup: null
    property bool isOpen: false
    default property alias target: root.data
    property var _route: null

    function open(offsetX, offsetY) {
        const navigator = (KitRules.navigatorOf(root) as Navigator);
        if (navigator === null || root.popup === null) {
            return;
        }
        const anchor = root.mapToItem(navigator, offsetX === undefined ? 0 : offsetX,
                                      offsetY === undefined ? 0 : offsetY);
        root._route = navigator.addOverlay(routeComponent, { anchor: anchor });
        root.isOpen = true;
    }

    function close() {
        if (root._route !== null) {
            root._route.dismiss();
        }
    }

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    Component {
        id: routeComponent
        Item {
            id: route
            property point anchor
            property real progress: 0
            readonly property real eased: KitRules.cubic(0.175, 0.885, 0.32, 1.275, route.progress)
            property Item content: null

            function dismiss() {
                if (!closing.running) {
                    opening.stop();
                    closing.start();
                }
            }

            anchors.fill: parent
            Component.onCompleted: {
                route.content = root.popup.createObject(holder, {});
                if (route.content !== null && route.content.closeRequested !== undefined) {
                    route.content.closeRequested.connect(() => route.dismissNow());
                }
                opening.start();
            }

            // Closes at once (a menu entry closes its popup before it acts).
            function dismissNow() {
                opening.stop();
                route.destroy();
                root.isOpen = false;
                root._route = null;
            }

            NumberAnimation {
                id: opening
                target: route
                property: "progress"
                to: 1
                duration: 250 * KitRules.motion
            }
            NumberAnimation {
                id: closing
                target: route
                property: "progress"
                to: 0
                duration: 250 * KitRules.motion
                onFinished: route.dismissNow()
            }

            MouseArea {
                anchors.fill: parent
                onPressed: route.dismiss()
            }
            Item {
                id: holder
                readonly property point position: KitRules.popupPosition(route.anchor,
                    Qt.size(width, height), Qt.size(route.width, route.height))
                x: position.x
                y: position.y - (1 - route.eased) * 0.02 * height
                width: route.content !== null ? route.content.implicitWidth : 0
                height: route.content !== null ? route.content.implicitHeight : 0
                opacity: Math.max(0, Math.min(1, route.eased))
                scale: route.eased
                transformOrigin: Item.TopRight
            }
        }
    }
}
