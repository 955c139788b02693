// The dashboard's edit mode: the same cards as the masonry grid, each
// shaking gently with a close button at its top-right corner, draggable to
// a new place. 300 ms after the dragged card enters another card it takes
// that card's place in a provisional order and every card glides (300 ms) to
// its re-packed place; on release the card flies to its slot on a spring and
// the new order is published. A pressed close button shrinks and fades its
// card (300 ms), the others close the gap (300 ms), then it is removed.
// Every change of the list reports `updated` once; no input is taken while a
// drop flies. Inside a scrolling view, a card dragged past its top or bottom
// edge scrolls it (vertical pointer movement only counts).
// Entries: { key, crossAxisCellCount, mainAxisCellCount (0: natural) }.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property int crossAxisCount: 4
    property real mainAxisSpacing: 16
    property real crossAxisSpacing: 16
    // The card of an entry: a component receiving `entry`.
    property Component cardDelegate: null
    // The latest list: set at the moment of a drop, then again when published.
    property var currentChildren: []
    readonly property int length: root._items.length
    readonly property bool isDropping: root._dropping
    // False while a drop animation runs; wait for true before reading
    // currentChildren to save the layout.
    readonly property bool isTransformCompleted: !root._dropping

    property var _items: []
    property var _order: []
    property var _sizes: []
    property var _offsets: []
    property var _shifts: []
    property int _dragIndex: -1
    property int _targetIndex: -1
    property point _targetOffset
    property bool _dropping: false
    property int _pendingHover: -1
    property var _glideFrom: []
    property var _glideTo: []
    property real _glide: 1
    property point _flyFrom
    property var _dropList: []

    signal updated()

    function setChildren(entries) {
        root._publish(entries);
    }

    function handleAdd(entry) {
        root._publish(root._items.concat([entry]));
    }

    function _publish(list) {
        root._items = list;
        root.currentChildren = list;
        root._reset();
        root.updated();
    }

    function _reset() {
        root._order = root._items.map((_, index) => index);
        root._shifts = root._items.map(() => Qt.point(0, 0));
        root._glideFrom = root._shifts;
        root._glideTo = root._shifts;
        root._glide = 1;
        root._dragIndex = -1;
        root._targetIndex = -1;
        root._pendingHover = -1;
    }

    function _measure() {
        root._offsets = grid.offsets;
        root._sizes = [];
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i);
            root._sizes.push(Qt.size(item.width, item.height));
        }
    }

    function _shiftOf(index: int): point {
        const from = root._glideFrom[index] || Qt.point(0, 0);
        const to = root._glideTo[index] || Qt.point(0, 0);
        const t = KitRules.cubic(0.3, 0, 0.8, 0.15, root._glide);
        return Qt.point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }

    function _transform() {
        const positions = KitRules.repackOffsets(root._order, root._sizes, Qt.size(grid.width, grid.height),
                                                 root.mainAxisSpacing, root.crossAxisSpacing);
        const from = root._items.map((_, index) => root._shiftOf(index));
        const to = root._items.map(() => Qt.point(0, 0));
        root._order.forEach((item, position) => {
            to[item] = Qt.point(positions[position].x - root._offsets[item].x,
                                positions[position].y - root._offsets[item].y);
        });
        if (root._targetIndex >= 0) {
            root._targetOffset = positions[root._targetIndex];
        }
        root._glideFrom = from;
        root._glideTo = to;
        glide.restart();
    }

    function _handleWill(hovered: int) {
        if (root._dragIndex < 0 || root._dragIndex >= root._offsets.length) {
            return;
        }
        const position = root._order.indexOf(hovered);
        if (position === root._targetIndex) {
            return;
        }
        root._order = KitRules.moveInOrder(root._order, root._targetIndex, position, root._dragIndex);
        root._targetIndex = position;
        root._transform();
    }

    function _dragStarted(index: int, pressScene: point) {
        root._reset();
        root._measure();
        root._dragIndex = index;
        root._targetIndex = index;
        root._targetOffset = root._offsets[index];
        root._pressScene = pressScene;
        root._pointerScene = pressScene;
        root._dragRectTop = root.mapToItem(null, 0, root._offsets[index].y).y;
        root._scroller = root._scrollView();
        root._scrollStart = root._scroller ? root._scroller.contentY : 0;
    }

    function _dragMoved(pointerScene: point) {
        root._pointerScene = pointerScene;
        root._placeDragImage();
    }

    // The image keeps the grabbed point under the pointer, also while the
    // view scrolls under it.
    function _placeDragImage() {
        const scrolled = root._scroller ? root._scroller.contentY - root._scrollStart : 0;
        dragImage.x = root._offsets[root._dragIndex].x + root._pointerScene.x - root._pressScene.x;
        dragImage.y = root._offsets[root._dragIndex].y + root._pointerScene.y - root._pressScene.y + scrolled;
    }

    // The nearest enclosing view that scrolls vertically, or null.
    function _scrollView(): Item {
        for (let item = root.parent; item; item = item.parent) {
            if (item.contentY !== undefined && item.contentHeight !== undefined && item.originY !== undefined) {
                return item;
            }
        }
        return null;
    }

    function _autoScroll() {
        const view = root._scroller;
        const top = view.mapFromItem(null, 0, root._dragRectTop + root._pointerScene.y - root._pressScene.y).y;
        const position = view.contentY - view.originY;
        const next = KitRules.edgeScrollPosition(top, top + root._sizes[root._dragIndex].height, view.height,
                                                 position, Math.max(0, view.contentHeight - view.height));
        if (next !== position) {
            view.contentY = next + view.originY;
            root._placeDragImage();
        }
    }

    function _dragEnded(dropPosition: point) {
        hover.stop();
        const order = KitRules.dropOrder(root._items.length, root._dragIndex, root._targetIndex);
        const list = order.map(index => root._items[index]);
        root.currentChildren = list;
        if (root._targetIndex < 0) {
            return;
        }
        root._dropList = list;
        root._flyFrom = dropPosition;
        root._dropping = true;
        fly.run(0, 1);
    }

    function _dropSettled() {
        root._dropping = false;
        root._publish(root._dropList);
    }

    function _delete(index: int) {
        root._reset();
        root._measure();
        root._order = root._order.filter(item => item !== index);
        root._deleting = index;
        root._transform();
    }
    property int _deleting: -1
    property point _pressScene
    property point _pointerScene
    property real _dragRectTop: 0
    property Flickable _scroller: null
    property real _scrollStart: 0

    implicitHeight: grid.implicitHeight

    Timer {
        id: hover
        interval: 300
        onTriggered: root._handleWill(root._pendingHover)
    }
    NumberAnimation {
        id: glide
        target: root
        property: "_glide"
        from: 0
        to: 1
        duration: 300 * KitRules.motion
        onFinished: {
            if (root._deleting >= 0) {
                const removed = root._deleting;
                root._deleting = -1;
                root._publish(root._items.filter((_, index) => index !== removed));
            }
        }
    }
    Timer {
        interval: KitRules.edgeScrollInterval
        repeat: true
        running: root._dragIndex >= 0 && !root._dropping && root._scroller !== null
        onTriggered: root._autoScroll()
    }
    SpringValue {
        id: fly
        mass: 1
        stiffness: 100
        damping: 10
        distanceTolerance: 0.5
        onSettled: root._dropSettled()
    }

    MasonryGrid {
        id: grid
        width: root.width
        crossAxisCount: root.crossAxisCount
        mainAxisSpacing: root.mainAxisSpacing
        crossAxisSpacing: root.crossAxisSpacing
        enabled: !root._dropping

        Repeater {
            id: repeater
            model: root._items
            delegate: Item {
                id: cell
                required property var modelData
                required property int index
                readonly property bool isDragged: cell.index === root._dragIndex
                readonly property point shift: root._glide >= 0 ? root._shiftOf(cell.index) : Qt.point(0, 0)
                readonly property real shakeFactor: Math.random() * 0.3 + 0.7
                property real shake
                objectName: "superGridCard" + cell.index
                MasonryGrid.crossAxisCellCount: cell.modelData.crossAxisCellCount
                MasonryGrid.mainAxisCellCount: cell.modelData.mainAxisCellCount
                implicitHeight: card.item ? (card.item as Item).implicitHeight : 0
                z: cell.isDragged ? 2 : 0

                transform: Translate {
                    x: cell.isDragged ? 0 : cell.shift.x
                    y: cell.isDragged ? 0 : cell.shift.y
                }

                SequentialAnimation on shake {
                    running: !cell.isDragged && !root._dropping
                    loops: Animation.Infinite
                    NumberAnimation {
                        from: -0.012
                        to: 0.012
                        duration: 120
                        easing.type: Easing.Bezier
                        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                    }
                    NumberAnimation {
                        from: 0.012
                        to: -0.012
                        duration: 120
                        easing.type: Easing.Bezier
                        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                    }
                }

                Item {
                    id: face
                    width: cell.width
                    height: cell.height
                    rotation: cell.isDragged || root._dropping ? 0 : cell.shake * cell.shakeFactor * 180 / Math.PI
                    opacity: cell.isDragged && root._dropping ? 0 : cell.isDragged ? 0.6 : 1
                    scale: 1

                    Loader {
                        id: card
                        anchors.fill: parent
                        sourceComponent: root.cardDelegate
                        onLoaded: item.entry = Qt.binding(() => cell.modelData)
                        // The card's own buttons do not react in edit mode.
                        enabled: false
                    }

                    ParallelAnimation {
                        id: vanish
                        NumberAnimation {
                            target: face
                            property: "scale"
                            to: 0.4
                            duration: 300 * KitRules.motion
                            easing.type: Easing.Bezier
                            easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
                        }
                        NumberAnimation {
                            target: face
                            property: "opacity"
                            to: 0
                            duration: 300 * KitRules.motion
                            easing.type: Easing.Bezier
                            easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
                        }
                        onFinished: root._delete(cell.index)
                    }
                }

                DropArea {
                    anchors.fill: parent
                    onEntered: {
                        if (root._dragIndex >= 0 && cell.index !== root._dragIndex) {
                            root._pendingHover = cell.index;
                            hover.restart();
                        }
                    }
                }

                MouseArea {
                    id: dragArea
                    anchors.fill: parent
                    // A drag on a card moves the card, not the view around it.
                    preventStealing: true
                    property point pressScene
                    property bool dragging: false

                    function finish() {
                        if (dragArea.dragging) {
                            dragArea.dragging = false;
                            root._dragEnded(Qt.point(dragImage.x, dragImage.y));
                        }
                    }

                    onPressed: mouse => {
                        dragArea.pressScene = dragArea.mapToItem(null, mouse.x, mouse.y);
                        dragArea.dragging = false;
                        dragImage.x = cell.x;
                        dragImage.y = cell.y;
                        dragImage.width = cell.width;
                        dragImage.height = cell.height;
                        dragImage.entry = cell.modelData;
                    }
                    onPositionChanged: mouse => {
                        const scene = dragArea.mapToItem(null, mouse.x, mouse.y);
                        if (!dragArea.dragging) {
                            if (Math.abs(scene.x - dragArea.pressScene.x) < 4
                                    && Math.abs(scene.y - dragArea.pressScene.y) < 4) {
                                return;
                            }
                            dragArea.dragging = true;
                            root._dragStarted(cell.index, dragArea.pressScene);
                        }
                        root._dragMoved(scene);
                    }
                    onReleased: dragArea.finish()
                    onCanceled: dragArea.finish()
                }

                RoundButton {
                    objectName: "close"
                    visible: !root._dropping && !cell.isDragged && !vanish.running && face.opacity > 0
                    x: cell.width - width + 8
                    y: -8
                    width: 24
                    height: 24
                    padding: 2
                    contentItem: KitIcon {
                        name: "close"
                        size: 20
                        color: root.colors.onPrimary
                    }
                    background: Rectangle {
                        radius: 12
                        color: root.colors.primary
                    }
                    onClicked: vanish.start()
                }
            }
        }
    }

    // The card under the pointer while dragging, then flying to its slot.
    CommonCard {
        id: dragImage
        objectName: "dragImage"
        property var entry: null
        visible: root._dragIndex >= 0
        colors: root.colors
        z: 3
        Drag.active: root._dragIndex >= 0 && !root._dropping
        Drag.hotSpot.x: width / 2
        Drag.hotSpot.y: height / 2
        states: State {
            when: root._dropping
            PropertyChanges {
                dragImage.x: root._flyFrom.x + (root._targetOffset.x - root._flyFrom.x) * fly.value
                dragImage.y: root._flyFrom.y + (root._targetOffset.y - root._flyFrom.y) * fly.value
            }
        }
        Loader {
            sourceComponent: root.cardDelegate
            onLoaded: item.entry = Qt.binding(() => dragImage.entry)
        }
    }
}
