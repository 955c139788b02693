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

    // Shows the current delay at once, as a card given to another proxy does.
    function settle() {
        fade.stop();
        face.opacity = 1;
        face.scale = 1;
        delayBox.shown = delayBox.appearance;
        delayBox.capture();
    }

    onDelayTextChanged: delayBox.capture()
    onDelayColorChanged: delayBox.capture()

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
                // `_buildDelayText`: the bolt, the spinner or the delay text.
                // A change of appearance fades through: the old one fades out
                // over the first 35 % of 300 ms, then the new one fades in
                // while it grows from 0.92.
                Item {
                    id: delayBox
                    objectName: "delayBox"

                    readonly property int appearance: Math.min(root.delayKind, 2)
                    // Set by hand (not bound), so it can lag while fading.
                    property int shown: 0
                    // The text last shown, kept while it fades out.
                    property string shownText: ""
                    property color shownColor: "transparent"

                    function capture() {
                        if (root.delayKind >= 2) {
                            delayBox.shownText = root.delayText;
                            delayBox.shownColor = root.delayColor;
                        }
                    }

                    x: root.isExpand ? 0 : parent.width - width
                    anchors.verticalCenter: parent.verticalCenter
                    width: delayBox.shown === 2 ? delayLabel.implicitWidth : root.delaySize
                    height: root.delaySize
                    onAppearanceChanged: fade.restart()
                    Component.onCompleted: {
                        delayBox.shown = delayBox.appearance;
                        delayBox.capture();
                    }

                    Item {
                        id: face
                        objectName: "delayFace"
                        anchors.fill: parent
                        transformOrigin: root.isExpand ? Item.Left : Item.Right

                        KitIcon {
                            objectName: "delayBolt"
                            visible: delayBox.shown === 0
                            anchors.fill: parent
                            name: "bolt"
                            size: root.delaySize
                            color: root.foreground
                        }
                        BusyIndicator {
                            objectName: "delaySpinner"
                            visible: delayBox.shown === 1
                            running: visible
                            anchors.fill: parent
                            padding: 0
                        }
                        Text {
                            id: delayLabel
                            objectName: "delayText"
                            visible: delayBox.shown === 2
                            anchors.verticalCenter: parent.verticalCenter
                            text: delayBox.shownText
                            font: Typography.labelSmall
                            color: delayBox.shownColor
                            elide: Text.ElideRight
                        }
                    }
                    SequentialAnimation {
                        id: fade
                        NumberAnimation {
                            target: face
                            property: "opacity"
                            to: 0
                            duration: 105
                        }
                        ScriptAction {
                            script: {
                                delayBox.shown = delayBox.appearance;
                                delayBox.capture();
                            }
                        }
                        ParallelAnimation {
                            NumberAnimation {
                                target: face
                                property: "opacity"
                                from: 0
                                to: 1
                                duration: 195
                            }
                            NumberAnimation {
                                target: face
                                property: "scale"
                                from: 0.92
                                to: 1
                                duration: 195
                                easing.type: Easing.OutCubic
                            }
                        }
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
