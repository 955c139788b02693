// A modal bottom sheet over its navigator: it rises from the bottom edge
// over a dimmed barrier, at most 9/16 of the height unless scroll
// controlled. A tap on the barrier, a back request (Escape) or a drag down
// past a third of its height closes it with nothing, unless `dismissible`
// is false: then none of these does anything (a content item with a
// `dismissible` property of its own drives it, so a sheet holds itself
// open while it works).
//
// With `heightFraction` above 0 (given, or a property of the content) the
// sheet takes that share of the height instead of its content's and can be
// dragged down to `minHeightFraction`; dragging it further closes it.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property Component content: null
    property var contentProperties: ({})
    property bool scrollControlled: false
    property var closedCallback: null
    property real progress: 0
    property Item sheet: null
    property bool dismissible: true
    property real heightFraction: 0
    property real minHeightFraction: 0
    // The share of the height a draggable sheet has now.
    property real extent: root.heightFraction
    // How far a drag has pulled the sheet below its place.
    property real dragOffset: 0
    property var _result: undefined
    property real _dragStartExtent: 0

    // Closes the sheet; a result other than undefined goes to the caller.
    // The sheet's own close goes through even while it is not dismissible.
    function close(result) {
        if (closing.running) {
            return;
        }
        root._result = result;
        opening.stop();
        closing.start();
    }

    // A close from outside the content (barrier, back, drag).
    function dismiss() {
        if (root.dismissible) {
            root.close(undefined);
        }
    }

    function _dragTo(translation) {
        if (!root.dismissible) {
            return;
        }
        if (root.heightFraction > 0) {
            const wanted = root._dragStartExtent - translation / Math.max(1, root.height);
            root.extent = Math.max(0, Math.min(root.heightFraction, wanted));
        } else {
            root.dragOffset = Math.max(0, translation);
        }
    }

    function _dragEnded() {
        if (root.heightFraction > 0) {
            if (root.extent < root.minHeightFraction - 0.1) {
                root.dismiss();
            } else {
                root.extent = Math.max(root.extent, root.minHeightFraction);
            }
            return;
        }
        if (root.dragOffset > panel.height / 3) {
            root.dismiss();
        } else {
            root.dragOffset = 0;
        }
    }

    anchors.fill: parent
    Component.onCompleted: {
        if (root.content !== null) {
            root.sheet = root.content.createObject(panel, root.contentProperties);
            if (root.sheet !== null) {
                // What the content says of itself (read by name: any item
                // may be a sheet's content).
                const own = root.sheet;
                if (own["heightFraction"] !== undefined) {
                    root.heightFraction = own["heightFraction"];
                    root.minHeightFraction = own["minHeightFraction"] ?? own["heightFraction"];
                }
                root.sheet.width = Qt.binding(() => panel.width);
                if (root.heightFraction > 0) {
                    root.sheet.height = Qt.binding(() => panel.height);
                }
                if (own["dismissible"] !== undefined) {
                    root.dismissible = Qt.binding(() => own["dismissible"] === true);
                }
            }
        }
        opening.start();
    }

    NumberAnimation {
        id: opening
        target: root
        property: "progress"
        to: 1
        duration: 250 * KitRules.motion
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: closing
        target: root
        property: "progress"
        to: 0
        duration: 200 * KitRules.motion
        onFinished: {
            const callback = root.closedCallback;
            const result = root._result;
            root.destroy();
            if (callback !== null && result !== undefined) {
                callback(result);
            }
        }
    }

    Rectangle {
        objectName: "barrier"
        anchors.fill: parent
        color: "#8A000000"
        opacity: root.progress
        TapHandler {
            onTapped: root.dismiss()
        }
    }
    Rectangle {
        id: panel
        objectName: "bottomSheet"
        width: root.width
        height: root.heightFraction > 0
                ? root.height * root.extent
                : Math.min(root.sheet !== null ? root.sheet.implicitHeight : 0,
                           root.scrollControlled ? root.height : root.height * 9 / 16)
        y: root.height - height * root.progress + root.dragOffset
        radius: 28
        color: Theme.surfaceContainerLow
        clip: true

        // Square bottom corners: only the top ones are rounded.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
        TapHandler {}
        DragHandler {
            objectName: "sheetDrag"
            target: null
            xAxis.enabled: false
            // In the scene's coordinates: the panel moves under the pointer.
            onCentroidChanged: {
                if (active) {
                    root._dragTo(centroid.scenePosition.y - centroid.scenePressPosition.y);
                }
            }
            onActiveChanged: {
                if (active) {
                    root._dragStartExtent = root.extent;
                } else {
                    root._dragEnded();
                }
            }
        }
    }
}
