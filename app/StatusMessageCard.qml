// The card of the status message shown at the top of the window: its text
// and its action, if it has one. Made for the first message, then kept.
// A sideways swipe (a mouse drag or a touchpad's two-finger scroll) that
// goes past `dismissFraction` of the card's width, or a drag released
// faster than `flingVelocity`, takes the message away at once; a shorter
// one springs the card back.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Pane {
    id: root

    // How far the card is swiped aside, in pixels (negative: to the left).
    property real swipeOffset: 0
    readonly property real dismissFraction: 0.4
    // Pixels per second.
    readonly property real flingVelocity: 700
    readonly property real _dismissDistance: Math.max(1, root.width * root.dismissFraction)
    // Only a swipe that falls short animates: the card springs back.
    property bool _springing: false

    function _dismiss() {
        const id = Root.messages.currentId;
        root._springing = false;
        root.swipeOffset = 0;
        if (id !== "") {
            Root.messages.cancel(id);
        }
    }

    function _settle(velocity) {
        if (Math.abs(root.swipeOffset) >= root._dismissDistance || Math.abs(velocity) >= root.flingVelocity) {
            root._dismiss();
        } else {
            root._springing = true;
            root.swipeOffset = 0;
            root._springing = false;
        }
    }

    Material.elevation: 4
    Material.background: Root.theme.surfaceContainerHigh
    padding: 16
    opacity: 1 - Math.min(0.8, Math.abs(root.swipeOffset) / root._dismissDistance * 0.8)
    transform: Translate {
        x: root.swipeOffset
    }

    Behavior on swipeOffset {
        enabled: root._springing
        NumberAnimation {
            duration: 150 * KitRules.motion
            easing.type: Easing.OutCubic
        }
    }

    // A new message starts in place.
    Connections {
        target: Root.messages

        function onCurrentChanged() {
            root.swipeOffset = 0;
        }
    }

    DragHandler {
        id: swipeDrag

        objectName: "statusSwipe"
        target: null
        yAxis.enabled: false
        // In the scene's coordinates: the card moves under the pointer.
        onCentroidChanged: {
            if (active) {
                root.swipeOffset = centroid.scenePosition.x - centroid.scenePressPosition.x;
            }
        }
        onActiveChanged: {
            if (!active) {
                root._settle(centroid.velocity.x);
            }
        }
    }

    // A touchpad scrolls sideways in pixels and reports where its gesture
    // ends; a wheel that only has steps counts each as 40 pixels.
    WheelHandler {
        objectName: "statusSwipeWheel"
        target: null
        orientation: Qt.Horizontal
        onWheel: event => {
            const delta = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 120 * 40;
            root.swipeOffset += delta;
            if (Math.abs(root.swipeOffset) >= root._dismissDistance) {
                root._dismiss();
            } else if (event.phase === Qt.ScrollEnd) {
                root._settle(0);
            }
        }
    }

    RowLayout {
        anchors.fill: parent

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Root.messages.currentText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: Root.theme.onSurface
        }
        TextButton {
            visible: Root.messages.currentActionLabel !== ""
            text: Root.messages.currentActionLabel
            onClicked: Root.messages.pressAction(Root.messages.currentId)
        }
    }
}
