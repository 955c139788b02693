// A provider subscription's traffic bar with used and total traffic and the
// expiry date; nothing when the total is 0.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Column {
    id: root

    property var colors: Theme
    property real upload: 0
    property real download: 0
    property real total: 0
    // Epoch seconds; 0 for none.
    property real expire: 0

    readonly property real used: root.upload + root.download

    visible: root.total > 0
    spacing: 8

    ProgressBar {
        width: root.width
        height: 6
        from: 0
        to: Math.max(1, root.total)
        value: Math.min(root.used, root.total)
        Material.accent: root.colors.primary
        background: Rectangle {
            implicitHeight: 6
            radius: 3
            color: Qt.alpha(root.colors.primary, 38 / 255)
        }
    }
    Text {
        textFormat: Text.PlainText
        bottomPadding: 4
        text: KitRules.traffic(root.used) + " / " + KitRules.traffic(root.total) + " · "
              + (root.expire > 0 ? KitRules.dateShow(root.expire) : Tr.t("infiniteTime"))
        font: Typography.labelMedium
        color: Qt.alpha(root.colors.onSurface, 0.6)
    }
}
