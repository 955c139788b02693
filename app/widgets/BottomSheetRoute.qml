// A modal bottom sheet over its navigator: it rises from the bottom edge
// over a dimmed barrier, at most 9/16 of the height unless scroll
// controlled. A tap on the barrier closes it with nothing.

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
    property var _result: undefined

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
        height: Math.min(root.sheet !== null ? root.sheet.implicitHeight : 0,
                         root.scrollControlled ? root.height : root.height * 9 / 16)
        y: root.height - height * root.progress
        radius: 28
        color: Theme.surfaceContainerLow
        clip: true

        TapHandler {}
    }
}
