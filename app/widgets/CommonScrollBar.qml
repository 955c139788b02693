// The kit's scroll bar: 6 wide with round ends, draggable; `thumbVisibility`
// and `trackVisibility` keep thumb and track shown when not scrolling.

pragma ComponentBehavior: Bound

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
                duration: 200 * KitRules.motion
            }
        }
    }
    // The track: one rounded bar, drawn in bands (see KitRules.scrollTrackBands).
    // Deferring the content only pays when a style replaces it; none does.
    background: Item { // qmllint disable deferred-property-id
        id: track

        readonly property bool vertical: root.orientation === Qt.Vertical
        readonly property color color: Qt.alpha(root.colors.onSurface, 0.06)

        implicitWidth: 6
        implicitHeight: 6
        visible: root.trackVisibility

        Repeater {
            model: KitRules.scrollTrackBands(track.vertical ? track.height : track.width,
                                             track.vertical ? track.width : track.height, track.vertical, track.color)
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
