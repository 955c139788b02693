// The emphasised button of a store or account page: its label on the
// scheme's primary colour, on a pill.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Button {
    id: root

    highlighted: true
    Accessible.name: root.text

    contentItem: Text {
        textFormat: Text.PlainText
        text: root.text
        font: Typography.labelLarge
        color: root.enabled ? Theme.onPrimary : Qt.alpha(Theme.onSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        y: (root.height - height) / 2
        height: 40
        radius: height / 2
        color: root.enabled ? Theme.primary : Qt.alpha(Theme.onSurface, 0.12)
        opacity: root.down ? 0.85 : 1
    }
}
