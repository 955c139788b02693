// The floating button that tests the delays of the current group. A press
// shrinks and fades the button out (400 ms, ease-in-out-back), runs the
// test and brings the button back when it is done; a press meanwhile is
// ignored, so one test of the group runs at a time.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Item {
    id: root

    // The test to run; `run` starts it and gives false when it did not start.
    required property DelayTester tester
    property var run: () => false
    property real progress: 1

    // `_healthcheck`.
    function press() {
        if (hide.running || show.running || root.progress < 1) {
            return;
        }
        hide.restart();
        const run = root.run;
        if (!run()) {
            show.restart();
        }
    }

    objectName: "delayTestButton"
    width: 56
    height: 56
    opacity: root.progress
    scale: root.progress
    visible: root.progress > 0

    Connections {
        target: root.tester
        function onFinished() {
            hide.complete();
            show.restart();
        }
    }

    NumberAnimation {
        id: hide
        target: root
        property: "progress"
        to: 0
        duration: 400 * KitRules.motion
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.68, -0.55, 0.265, 1.55, 1, 1]
    }
    NumberAnimation {
        id: show
        target: root
        property: "progress"
        to: 1
        duration: 400 * KitRules.motion
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.68, -0.55, 0.265, 1.55, 1, 1]
    }

    RoundButton {
        anchors.fill: parent
        radius: 16
        Material.background: Theme.primaryContainer
        contentItem: KitIcon {
            name: "network_ping"
            size: 24
            color: Theme.onPrimaryContainer
        }
        onClicked: root.press()
    }
}
