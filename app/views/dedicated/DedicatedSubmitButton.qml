// The pay button of the dedicated purchase views: its label, or while
// `submitting` a small spinner and "Submitting…".
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Button {
    id: root

    property bool submitting: false

    highlighted: true
    Accessible.name: root.submitting ? Tr.t("dedicatedSubmitting") : root.text

    contentItem: Item {
        implicitWidth: label.implicitWidth + (root.submitting ? 26 : 0)
        implicitHeight: label.implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: 8

            BusyIndicator {
                visible: root.submitting
                running: visible
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: root.submitting ? Tr.t("dedicatedSubmitting") : root.text
                font: Typography.labelLarge
                color: root.enabled ? Theme.onPrimary : Qt.alpha(Theme.onSurface, 0.38)
            }
        }
    }
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 44
        radius: height / 2
        color: root.enabled ? Theme.primary : Qt.alpha(Theme.onSurface, 0.12)
        opacity: root.down ? 0.85 : 1
    }
}
