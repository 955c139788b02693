// The pay button of the dedicated purchase views: its label, or while
// `submitting` a small spinner and "Submitting…".
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

FilledButton {
    id: root

    property bool submitting: false

    Accessible.name: root.submitting ? Tr.t("dedicatedSubmitting") : root.text

    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: root.submitting ? 26 : 0
        text: root.submitting ? Tr.t("dedicatedSubmitting") : root.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: Typography.labelLarge
        color: root.enabled ? Theme.onPrimary : Qt.alpha(Theme.onSurface, 0.38)
    }
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 44
        radius: height / 2
        color: root.enabled ? Theme.primary : Qt.alpha(Theme.onSurface, 0.12)
        opacity: root.down ? 0.85 : 1

        BusyIndicator {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            visible: root.submitting
            running: visible
        }
    }
}
