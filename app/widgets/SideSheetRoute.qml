// A modal side sheet over its navigator: it slides in from the right edge
// (300 ms opening, 200 ms closing, decelerating) over a barrier of 54 %
// black that fades in on the "ease" curve, with what lies behind blurred
// when asked. A tap on the barrier closes it with nothing.

pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Qel.Widgets

Item {
    id: root

    property Component content: null
    property var contentProperties: ({})
    property real maxWidth: 360
    property bool blur: true
    property Item blurSource: null
    property var closedCallback: null
    property real progress: 0
    property Item sheet: null
    property var _result: undefined

    // Closes the sheet; a result other than undefined goes to the caller.
    function close(result) {
        if (closing.running) {
            return;
        }
        root._result = result;
        opening.stop();
        closing.start();
    }

    function dismiss() {
        root.close(undefined);
    }

    anchors.fill: parent
    Component.onCompleted: {
        if (root.content !== null) {
            root.sheet = root.content.createObject(panel, root.contentProperties);
            if (root.sheet !== null) {
                root.sheet.height = Qt.binding(() => panel.height);
                root.sheet.width = Qt.binding(() => panel.width);
            }
        }
        opening.start();
    }

    NumberAnimation {
        id: opening
        target: root
        property: "progress"
        to: 1
        duration: 300 * KitRules.motion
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

    GaussianBlur {
        anchors.fill: parent
        visible: root.blur && root.blurSource !== null
        source: root.blur ? root.blurSource : null
        radius: 10
        samples: 21
        opacity: root.progress
    }
    Rectangle {
        id: barrier
        objectName: "barrier"
        anchors.fill: parent
        color: "#8A000000"
        opacity: KitRules.cubic(0.25, 0.1, 0.25, 1, root.progress)
        TapHandler {
            onTapped: root.dismiss()
        }
    }
    Rectangle {
        id: panel
        objectName: "sideSheet"
        readonly property real naturalWidth: root.sheet !== null && root.sheet.implicitWidth > 0
                                             ? Math.min(root.sheet.implicitWidth, root.maxWidth) : root.maxWidth
        width: naturalWidth
        height: root.height
        x: root.width - width * KitRules.cubic(0, 0, 0, 1, root.progress)
        color: Theme.surface
        clip: true

        // Taps on the sheet stay on the sheet.
        TapHandler {}
    }
}
