// A closed view (a settings row) that grows into a page: on open() the row's
// rectangle grows to fill the navigator (300 ms, fast-out-slow-in) while the
// page fades in over its second fifth; closing plays the timeline mirrored.
// The row's place shows an empty box of its size meanwhile. The page gets
// `closeContainer(result)`; the result reaches `closed`.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property Component closedComponent: null
    property Component openComponent: null
    property int transitionDuration: 300
    property bool _open: false

    signal closed(var result)

    function open() {
        const navigator = (KitRules.navigatorOf(root) as Navigator);
        if (navigator === null || root.openComponent === null || root._open) {
            return;
        }
        const rect = root.mapToItem(navigator, 0, 0, root.width, root.height);
        root._open = true;
        navigator.addOverlay(route, { begin: rect });
    }

    implicitWidth: closedView.implicitWidth
    implicitHeight: closedView.implicitHeight

    Loader {
        id: closedView
        width: root.width
        visible: !root._open
        sourceComponent: root.closedComponent
    }
    TapHandler {
        enabled: !root._open
        onTapped: root.open()
    }

    Component {
        id: route
        Item {
            id: container
            property rect begin
            property real t
            property bool closing: false
            property var result: undefined
            readonly property real motion: container.closing ? 1 - KitRules.cubic(0.4, 0, 0.2, 1, 1 - container.t)
                                                            : KitRules.cubic(0.4, 0, 0.2, 1, container.t)
            // Page opacity: hidden for a fifth, fading over the next fifth,
            // then shown; mirrored when closing.
            readonly property real pageOpacity: container.closing
                ? Math.max(0, Math.min(1, (container.t - 0.6) / 0.2))
                : Math.max(0, Math.min(1, (container.t - 0.2) / 0.2))

            function dismiss() {
                container.closeContainer(undefined);
            }
            function closeContainer(value) {
                container.result = value;
                container.closing = true;
                growing.stop();
                shrinking.start();
            }

            anchors.fill: parent

            NumberAnimation on t {
                id: growing
                from: 0
                to: 1
                duration: root.transitionDuration * KitRules.motion
            }
            NumberAnimation {
                id: shrinking
                target: container
                property: "t"
                to: 0
                duration: root.transitionDuration * KitRules.motion
                onFinished: {
                    const value = container.result;
                    root._open = false;
                    container.destroy();
                    if (value !== undefined) {
                        root.closed(value);
                    }
                }
            }

            Rectangle {
                x: container.begin.x * (1 - container.motion)
                y: container.begin.y * (1 - container.motion)
                width: container.begin.width + (container.width - container.begin.width) * container.motion
                height: container.begin.height + (container.height - container.begin.height) * container.motion
                color: Theme.surface
                clip: true

                Loader {
                    width: container.begin.width
                    sourceComponent: root.closedComponent
                    scale: parent.width / Math.max(1, container.begin.width)
                    transformOrigin: Item.TopLeft
                }
                Loader {
                    id: page
                    width: container.width
                    height: container.height
                    opacity: container.pageOpacity
                    sourceComponent: root.openComponent
                    onLoaded: {
                        if ("closeContainer" in item) {
                            item["closeContainer"] = container.closeContainer;
                        }
                    }
                }
            }
        }
    }
}
