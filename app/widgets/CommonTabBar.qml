// A sliding segmented control: equal segments with a thumb behind the
// selected one. A tap on another segment reports it through `chosen`; the
// thumb moves when the parent passes the new `groupValue`. Pressing the
// selected segment and dragging moves the thumb along, and the release
// reports the segment under it. A pointer more than 50 pixels outside lets
// go. The thumb glides on a critically damped spring and shrinks to 0.95
// while held.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    property var values: []
    property var labels: []
    // Absent (undefined): no thumb.
    property var groupValue
    property color thumbColor: root.colors.surfaceContainerHighest
    property real horizontalPadding: 8
    property real verticalPadding: 0

    readonly property int count: root.values.length
    readonly property int groupIndex: root.values.indexOf(root.groupValue)
    property int highlighted: root.groupIndex
    property int pressedIndex: -1
    property bool thumbDragging: false
    property bool _dragged: false
    property rect _thumbFrom
    property rect _thumbTo

    readonly property real segmentWidth: KitRules.segmentWidth(root.count, widest.width,
                                                               Math.max(0, root.width - 2 * root.horizontalPadding),
                                                               Math.max(0, root.width - 2 * root.horizontalPadding))
    readonly property real rowHeight: Math.max(28, widest.height)

    signal chosen(var value)

    function _targetRect(index: int, scale: real): rect {
        return KitRules.segmentThumbRect(root.count, index, root.segmentWidth, root.rowHeight, scale);
    }

    function _highlight(index: int) {
        if (index === root.highlighted) {
            return;
        }
        root._thumbFrom = thumb.current;
        root.highlighted = index;
        root._thumbTo = root._targetRect(index, 1);
        thumbSpring.run(0, 1);
    }

    function _entryAt(x: real): int {
        return KitRules.segmentEntryAt(root.count, root.segmentWidth, x - root.horizontalPadding,
                                       root.LayoutMirroring.enabled);
    }

    onGroupIndexChanged: {
        if (!root.thumbDragging) {
            root._highlight(root.groupIndex);
        }
    }

    implicitWidth: root.count * (widest.width + 20) + Math.max(0, root.count - 1) + 2 * root.horizontalPadding
    implicitHeight: root.rowHeight + 2 * root.verticalPadding
    radius: 9
    color: "transparent"
    clip: true

    // The widest label set in the bold style, so labels never change the width.
    TextMetrics {
        id: widest
        font.pixelSize: 13
        font.weight: 600
        text: root.labels.reduce((a, b) => String(b).length > String(a).length ? b : a, "")
    }

    SpringValue {
        id: thumbSpring
        mass: 1
        stiffness: 503.551
        damping: 44.8799
    }
    SpringValue {
        id: scaleSpring
        mass: 1
        stiffness: 503.551
        damping: 44.8799
        Component.onCompleted: jump(1)
    }

    Item {
        id: row
        x: root.horizontalPadding
        y: root.verticalPadding
        width: root.width - 2 * root.horizontalPadding
        height: root.rowHeight

        Rectangle {
            id: thumb
            objectName: "thumb"
            readonly property rect target: root.highlighted >= 0 ? root._targetRect(root.highlighted, 1) : Qt.rect(0, 0, 0, 0)
            readonly property rect current: thumbSpring.running
                ? Qt.rect(root._thumbFrom.x + (target.x - root._thumbFrom.x) * thumbSpring.value,
                          target.y, root._thumbFrom.width + (target.width - root._thumbFrom.width) * thumbSpring.value,
                          target.height)
                : target
            readonly property rect scaled: {
                const s = scaleSpring.value;
                const w = thumb.current.width * s;
                const h = thumb.current.height * s;
                let cx = thumb.current.x + thumb.current.width / 2;
                const shift = (thumb.current.width - w) / 2;
                if (root.highlighted === 0) {
                    cx -= shift;
                } else if (root.highlighted === root.count - 1) {
                    cx += shift;
                }
                return Qt.rect(cx - w / 2, thumb.current.y + (thumb.current.height - h) / 2, w, h);
            }
            visible: root.highlighted >= 0
            x: scaled.x
            y: scaled.y
            width: scaled.width
            height: scaled.height
            radius: 8
            color: root.thumbColor
            border.width: 0.5
            border.color: "#0A000000"
        }

        Repeater {
            model: root.count
            delegate: Item {
                id: segment
                required property int index
                readonly property bool isHighlighted: index === root.highlighted
                readonly property bool isPressed: index === root.pressedIndex
                objectName: "segment" + index
                x: (root.LayoutMirroring.enabled ? root.count - 1 - index : index) * (root.segmentWidth + 1)
                width: root.segmentWidth
                height: root.rowHeight

                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: String(root.labels[segment.index])
                    font.pixelSize: 13
                    font.weight: segment.isHighlighted ? 600 : 500
                    color: root.colors.onSurface
                    opacity: segment.isPressed && !segment.isHighlighted ? 0.2 : 1
                    scale: segment.isPressed && segment.isHighlighted && root.thumbDragging ? 0.95 : 1
                    Behavior on opacity {
                        NumberAnimation {
                            duration: 470 * KitRules.motion
                            easing.type: Easing.Bezier
                            easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1]
                        }
                    }
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            pressAndHoldInterval: 500
            onPressed: mouse => {
                const entry = root._entryAt(mouse.x + root.horizontalPadding);
                root.thumbDragging = entry === root.highlighted;
                root.pressedIndex = entry;
                root._dragged = false;
                if (root.thumbDragging) {
                    scaleSpring.run(scaleSpring.value, 0.95);
                }
            }
            onPressAndHold: root._dragged = true
            onPositionChanged: mouse => {
                root._dragged = true;
                const entry = root._entryAt(mouse.x + root.horizontalPadding);
                if (root.thumbDragging) {
                    root.pressedIndex = entry;
                    root._highlight(entry);
                } else {
                    const far = KitRules.hasDraggedTooFar(Qt.size(root.width, root.height),
                                                          mapToItem(root, mouse.x, mouse.y));
                    root.pressedIndex = far ? -1 : entry;
                }
            }
            onReleased: {
                if (root.thumbDragging) {
                    scaleSpring.run(scaleSpring.value, 1);
                    if (root.highlighted !== root.groupIndex) {
                        root.chosen(root.values[root.highlighted]);
                    }
                } else if (root.pressedIndex >= 0) {
                    const entry = root.pressedIndex;
                    if (root._dragged) {
                        root._highlight(entry);
                    }
                    if (entry !== root.groupIndex) {
                        root.chosen(root.values[entry]);
                    }
                }
                root.pressedIndex = -1;
                root.thumbDragging = false;
            }
            onCanceled: {
                if (root.thumbDragging) {
                    scaleSpring.run(scaleSpring.value, 1);
                }
                root.pressedIndex = -1;
                root.thumbDragging = false;
            }
        }
    }
}
