// One row of an editor's rounded block: a filled card without corners of
// its own inside a clip whose top corners are round on the first row and
// bottom corners on the last, with a divider below all but the last. The
// trailing view is an item the caller declares in place (as a card's child).

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Qel.Widgets

Item {
    id: root

    property var colors: Theme
    property bool isDecorator: false
    property bool isFirst: false
    property bool isLast: false
    property string title: ""
    property string subtitle: ""
    property bool isSelected: false
    property Item trailing: null

    signal tapped()

    implicitHeight: card.implicitHeight
    implicitWidth: card.implicitWidth

    Item {
        id: mask
        anchors.fill: parent
        visible: false
        Rectangle {
            width: parent.width
            height: parent.height
            radius: 24
        }
        Rectangle {
            visible: !root.isFirst
            width: parent.width
            height: parent.height / 2
        }
        Rectangle {
            visible: !root.isLast
            y: parent.height / 2
            width: parent.width
            height: parent.height / 2
        }
    }

    Item {
        id: shape
        anchors.fill: parent
        layer.enabled: !root.isDecorator && (root.isFirst || root.isLast)
        // The mask must stand in the scene (hidden) for the effect to draw it.
        layer.effect: OpacityMask {
            maskSource: mask
        }

        CommonCard {
            id: card
            anchors.fill: parent
            colors: root.colors
            filled: true
            radius: 0
            pressable: true
            isSelected: root.isSelected
            onClicked: root.tapped()

            Item {
                implicitHeight: row.implicitHeight + 28
                RowLayout {
                    id: row
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        EmojiText {
                            Layout.fillWidth: true
                            plainText: root.title
                            font: Typography.bodyLarge
                            color: card.foreground
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            visible: root.subtitle.length > 0
                            text: root.subtitle
                            font: Typography.bodyMedium
                            color: Qt.alpha(card.foreground, 0.8)
                            elide: Text.ElideRight
                        }
                    }
                    Item {
                        implicitWidth: root.trailing ? root.trailing.implicitWidth : 0
                        implicitHeight: root.trailing ? root.trailing.implicitHeight : 0
                        data: root.trailing ? [root.trailing] : []
                    }
                }
                Rectangle {
                    visible: !root.isDecorator && !root.isLast
                    anchors.bottom: parent.bottom
                    x: 14
                    width: parent.width - 28
                    height: 1
                    color: root.colors.outlineVariant
                }
            }
        }
    }
}
