// The card at the end of the dedicated tab that explains dedicated nodes:
// a header that opens and closes it (as the user last left it) and, open,
// the points its model lists, each with its icon.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property DedicatedAboutCardModel model

    objectName: "dedicated-about-card"
    implicitHeight: header.height + (root.model.expanded ? points.implicitHeight + 16 : 0)
    radius: 14
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant
    clip: true

    Behavior on implicitHeight {
        NumberAnimation {
            duration: 200 * KitRules.motion
            easing.type: Easing.OutCubic
        }
    }

    Item {
        id: header
        objectName: "dedicated-about-header"
        width: parent.width
        height: Math.max(56, title.implicitHeight + 24)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12

            KitIcon {
                name: "info"
                color: Theme.primary
            }
            Text {
                id: title
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Tr.t("dedicatedAboutTitle")
                wrapMode: Text.Wrap
                font.family: Typography.titleSmall.family
                font.pointSize: Typography.titleSmall.pointSize
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            KitIcon {
                objectName: "dedicated-about-chevron"
                name: "expand_more"
                color: Theme.onSurfaceVariant
                rotation: root.model.expanded ? 180 : 0

                Behavior on rotation {
                    NumberAnimation {
                        duration: 200 * KitRules.motion
                    }
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.model.toggle()
        }
    }

    ColumnLayout {
        id: points
        objectName: "dedicated-about-points"
        x: 16
        y: header.height
        width: parent.width - 32
        spacing: 12
        visible: root.model.expanded

        Repeater {
            model: root.model.points

            RowLayout {
                id: point
                required property string icon
                required property string text

                Layout.fillWidth: true
                spacing: 12

                KitIcon {
                    Layout.alignment: Qt.AlignTop
                    name: point.icon
                    color: Theme.primary
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: point.text
                    wrapMode: Text.Wrap
                    font: Typography.bodyMedium
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
