// One proxy of one group: its name, its type or description and its delay,
// which doubles as the button that tests it. A tap selects the proxy where
// the group can be selected; in URLTest and Fallback groups the check mark
// at the corner shows the proxy the user pinned. Everything shown comes
// from the model's roles; the layout passes them in.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

CommonCard {
    id: root

    required property string name
    required property string type
    required property string desc
    required property int delayKind
    required property string delayText
    required property color delayColor
    required property bool selected
    required property bool pinned
    // A ProxyCardType: 0 expand, 1 shrink, 2 min.
    property int cardType: 0

    // `_changeProxy` and `_handleTestCurrentDelay`.
    signal changeProxy()
    signal testDelay()

    readonly property bool isExpand: root.cardType === 0
    readonly property real delaySize: Typography.labelSmallHeight

    objectName: "proxyCard_" + root.name
    pressable: true
    isSelected: root.selected
    onClicked: root.changeProxy()

    Item {
        implicitHeight: content.implicitHeight

        Column {
            id: content
            x: 12
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter

            EmojiText {
                objectName: "proxyName"
                width: parent.width
                height: Typography.bodyMediumHeight * (root.cardType === 2 ? 1 : 2)
                plainText: root.name
                font: Typography.bodyMedium
                color: root.foreground
                wrapMode: Text.WrapAnywhere
                maximumLineCount: root.cardType === 2 ? 1 : 2
                elide: Text.ElideRight
            }
            Item {
                width: 1
                height: 8
            }
            // `_ProxyDesc` for the expand card.
            EmojiText {
                objectName: "proxyDesc"
                visible: root.isExpand
                width: parent.width
                height: Typography.bodySmallHeight
                plainText: root.desc
                font: Typography.bodySmall
                color: root.foreground
                opacity: 0.8
                elide: Text.ElideRight
            }
            Item {
                visible: root.isExpand
                width: 1
                height: 6
            }
            Item {
                width: parent.width
                height: Math.max(Typography.bodySmallHeight, Typography.labelSmallHeight)

                TooltipText {
                    visible: !root.isExpand
                    width: parent.width - delayBox.width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.type
                    font: Typography.bodySmall
                    color: root.foreground
                    opacity: 0.8
                }
                Item {
                    id: delayBox
                    objectName: "delayBox"
                    x: root.isExpand ? 0 : parent.width - width
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.delayKind >= 2 ? delayLabel.implicitWidth : root.delaySize
                    height: root.delaySize

                    KitIcon {
                        objectName: "delayBolt"
                        visible: root.delayKind === 0
                        anchors.fill: parent
                        name: "bolt"
                        size: root.delaySize
                        color: root.foreground
                    }
                    BusyIndicator {
                        objectName: "delaySpinner"
                        visible: root.delayKind === 1
                        running: visible
                        anchors.fill: parent
                        padding: 0
                    }
                    Text {
                        id: delayLabel
                        objectName: "delayText"
                        visible: root.delayKind >= 2
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.delayText
                        font: Typography.labelSmall
                        color: root.delayColor
                        elide: Text.ElideRight
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: root.delayKind !== 1
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.testDelay()
                    }
                }
            }
        }

        // `_ProxyComputedMark`: the pinned proxy of a URLTest or Fallback group.
        Rectangle {
            objectName: "pinMark"
            visible: root.pinned
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            width: mark.implicitWidth + 8
            height: width
            radius: width / 2
            color: Theme.secondaryContainer
            SelectIcon {
                id: mark
                anchors.centerIn: parent
            }
        }
    }
}
