// The kit's scroll bar: 6 wide with round ends, draggable; `thumbVisibility`
// and `trackVisibility` keep thumb and track shown when not scrolling.

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

ScrollBar {
    id: root

    property var colors: Theme
    property bool thumbVisibility: false
    property bool trackVisibility: false

    policy: root.thumbVisibility ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: Qt.alpha(root.colors.onSurfaceVariant, root.pressed ? 0.7 : 0.5)
        opacity: root.policy === ScrollBar.AlwaysOn || root.active ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 200
            }
        }
    }
    // The track: one rounded bar, drawn in bands of 32 to 64 px along it.
    // The software rasteriser hands a translucent fill of more than 96 rows
    // to its thread pool, which costs a hundred times the fill, and the track
    // is redrawn wherever something beside it moves. The end bands show the
    // ends of a rounded bar reaching 3 px past them; those between are plain.
    background: Item { // qmllint disable deferred-property-id
        id: track

        // Each band's place, and that of the bar drawn in it (`bar*`).
        readonly property var bands: {
            const vertical = root.orientation === Qt.Vertical;
            const length = vertical ? track.height : track.width;
            const count = Math.max(1, Math.ceil(length / 64));
            const color = Qt.alpha(root.colors.onSurface, 0.06);
            const list = [];
            for (let i = 0; i < count; ++i) {
                const start = Math.round(i * length / count);
                const end = i === count - 1 ? length : Math.round((i + 1) * length / count);
                const ends = i === 0 || i === count - 1;
                const cut = count > 1 && ends;
                const from = cut && i === count - 1 ? -3 : 0;
                const size = end - start + (cut ? 3 : 0);
                list.push({
                    "x": vertical ? 0 : start,
                    "y": vertical ? start : 0,
                    "width": vertical ? track.width : end - start,
                    "height": vertical ? end - start : track.height,
                    "barX": vertical ? 0 : from,
                    "barY": vertical ? from : 0,
                    "barWidth": vertical ? track.width : size,
                    "barHeight": vertical ? size : track.height,
                    "clip": cut,
                    "radius": ends ? 3 : 0,
                    "color": color
                });
            }
            return list;
        }

        implicitWidth: 6
        implicitHeight: 6
        visible: root.trackVisibility

        Repeater {
            model: track.bands
            delegate: Item {
                id: band
                required property var modelData
                x: band.modelData.x
                y: band.modelData.y
                width: band.modelData.width
                height: band.modelData.height
                clip: band.modelData.clip

                Rectangle {
                    x: band.modelData.barX
                    y: band.modelData.barY
                    width: band.modelData.barWidth
                    height: band.modelData.barHeight
                    radius: band.modelData.radius
                    color: band.modelData.color
                }
            }
        }
    }
}
