// One proxy of one group: its name, its type or description and its delay,
// which doubles as the button that tests it. A tap selects the proxy where
// the group can be selected; in URLTest and Fallback groups the check mark
// at the corner shows the proxy the user pinned. Everything shown comes
// from the model's roles; the layout passes them in.
//
// Grids and lists hold hundreds of these and make new ones while scrolling,
// so the card is flat: a surface, its texts and two press areas, laid out
// by hand. The spinner, the pin mark, the tooltip of a cut type and the
// fade of the delay are made only when needed: the first three by loaders
// from their own files (a loader cannot make a bound inline component).

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

Item {
    id: root

    required property string name
    required property string type
    required property string desc
    // A ProxyDelayKind.
    required property int delayKind
    required property string delayText
    required property color delayColor
    required property bool selected
    required property bool pinned
    // A ProxyCardType.
    property int cardType: ProxyCardType.Expand
    // Set by a view while the card waits in its pool for another proxy:
    // what changes then shows at once when it comes back (`settle`).
    property bool pooled: false

    // `_changeProxy` and `_handleTestCurrentDelay`.
    signal changeProxy()
    signal testDelay()

    readonly property bool isExpand: root.cardType === ProxyCardType.Expand
    readonly property real delaySize: Typography.labelSmallHeight
    readonly property color foreground: palette.foreground
    readonly property bool interacting: area.containsMouse || area.pressed || delayArea.containsMouse
    // The content, centred vertically: the name, 8, then the expand card's
    // description, 6 and the delay, or the others' type and delay line.
    readonly property real nameHeight: Typography.bodyMediumHeight * (root.cardType === ProxyCardType.Min ? 1 : 2)
    readonly property real lineHeight: Math.max(Typography.bodySmallHeight, Typography.labelSmallHeight)
    readonly property real contentHeight: root.nameHeight + 8
                                          + (root.isExpand ? Typography.bodySmallHeight + 6 + root.delaySize : root.lineHeight)
    readonly property real contentTop: Math.round((root.height - root.contentHeight) / 2)

    // Shows the current delay at once, as a card given to another proxy does.
    function settle() {
        if (root._fade !== null) {
            root._fade.stop();
        }
        face.opacity = 1;
        face.scale = 1;
        delayBox.shown = delayBox.appearance;
        delayBox.capture();
    }

    // The fade of the delay box, made on its first use.
    property Animation _fade: null
    function _fadeThrough() {
        if (root.pooled) {
            root.settle();
            return;
        }
        if (root._fade === null) {
            root._fade = fadeComponent.createObject(root) as Animation;
        }
        root._fade.restart();
    }

    onDelayTextChanged: delayBox.capture()
    onDelayColorChanged: delayBox.capture()

    objectName: "proxyCard_" + root.name
    Accessible.role: Accessible.Button
    Accessible.name: root.name

    // Where the surface is drawn: one item beneath all the view's cards, in
    // the coordinates of the cards' parent. Drawn there, every surface comes
    // before every card's texts, so the scene graph can draw each kind of
    // text of all the cards at once instead of card by card.
    property Item surfaceLayer: null

    // Follows the scheme live (a switch to dark, a new colour).
    CardPalette {
        id: palette
        colors: Theme
        selected: root.selected
        interacting: root.interacting
    }

    // The plain card's surface; hover and press tint it with the foreground.
    Rectangle {
        objectName: "cardSurface"
        parent: root.surfaceLayer
        x: root.x
        y: root.y
        width: root.width
        height: root.height
        visible: root.visible
        radius: 14
        color: Qt.tint(palette.background,
                       Qt.alpha(root.foreground, area.pressed ? 0.1 : area.containsMouse ? 0.08 : 0))
        border.width: 1
        border.color: palette.border
        antialiasing: true
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.changeProxy()
        onPressAndHold: mouse => {
            const inType = typeText.visible && typeText.truncated
                           && typeText.contains(typeText.mapFromItem(area, mouse.x, mouse.y));
            if (inType) {
                tip.setSource(Qt.resolvedUrl("ProxyTypeToolTip.qml"), { text: typeText.text });
                tip.active = true;
            }
        }
        onReleased: tip.active = false
        onCanceled: tip.active = false
    }

    EmojiText {
        objectName: "proxyName"
        x: 12
        y: root.contentTop
        width: root.width - 24
        height: root.nameHeight
        plainText: root.name
        font: Typography.bodyMedium
        color: root.foreground
        wrapMode: Text.Wrap
        maximumLineCount: root.cardType === ProxyCardType.Min ? 1 : 2
        elide: Text.ElideRight
        // Elided to its box, so it needs no clip (which would draw it apart).
        clip: false
    }
    // `_ProxyDesc` for the expand card.
    EmojiText {
        objectName: "proxyDesc"
        visible: root.isExpand
        x: 12
        y: root.contentTop + root.nameHeight + 8
        width: root.width - 24
        height: Typography.bodySmallHeight
        plainText: root.isExpand ? root.desc : ""
        font: Typography.bodySmall
        color: root.foreground
        opacity: 0.8
        elide: Text.ElideRight
        clip: false
    }
    // The type of the shrink and min cards; cut, it shows whole in a tooltip
    // on a long press.
    Text {
        id: typeText
        textFormat: Text.PlainText
        objectName: "proxyType"
        visible: !root.isExpand
        x: 12
        y: root.contentTop + root.nameHeight + 8 + (root.lineHeight - height) / 2
        width: root.width - 24 - delayBox.width - 8
        text: root.isExpand ? "" : root.type
        font: Typography.bodySmall
        color: root.foreground
        opacity: 0.8
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap

        Loader {
            id: tip
            active: false
        }
    }

    // `_buildDelayText`: the bolt, the spinner or the delay text. A change of
    // appearance fades through: the old one fades out over the first 35 % of
    // 300 ms, then the new one fades in while it grows from 0.92.
    Item {
        id: delayBox
        objectName: "delayBox"

        // A ProxyDelayKind; a timeout shows as a delay text does.
        readonly property int appearance: root.delayKind === ProxyDelayKind.Timeout ? ProxyDelayKind.Delay : root.delayKind
        // Set by hand (not bound), so it can lag while fading.
        property int shown: ProxyDelayKind.Untested
        // The text last shown, kept while it fades out.
        property string shownText: ""
        property color shownColor: "transparent"

        function capture() {
            if (root.delayKind === ProxyDelayKind.Delay || root.delayKind === ProxyDelayKind.Timeout) {
                delayBox.shownText = root.delayText;
                delayBox.shownColor = root.delayColor;
            }
        }

        x: root.isExpand ? 12 : root.width - 12 - width
        y: root.isExpand ? root.contentTop + root.nameHeight + 8 + Typography.bodySmallHeight + 6
                         : root.contentTop + root.nameHeight + 8 + (root.lineHeight - root.delaySize) / 2
        width: delayBox.shown === ProxyDelayKind.Delay ? delayLabel.implicitWidth : root.delaySize
        height: root.delaySize
        onAppearanceChanged: root._fadeThrough()
        Component.onCompleted: {
            delayBox.shown = delayBox.appearance;
            delayBox.capture();
        }

        Item {
            id: face
            objectName: "delayFace"
            anchors.fill: parent
            transformOrigin: root.isExpand ? Item.Left : Item.Right

            Text {
                textFormat: Text.PlainText
                objectName: "delayBolt"
                visible: delayBox.shown === ProxyDelayKind.Untested
                anchors.fill: parent
                text: "bolt"
                font.family: Typography.iconFamily
                font.pixelSize: root.delaySize
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                renderType: Text.QtRendering
                color: root.foreground
            }
            Loader {
                anchors.fill: parent
                active: delayBox.shown === ProxyDelayKind.Testing
                source: Qt.resolvedUrl("DelaySpinner.qml")
            }
            Text {
                id: delayLabel
                textFormat: Text.PlainText
                objectName: "delayText"
                visible: delayBox.shown === ProxyDelayKind.Delay
                anchors.verticalCenter: parent.verticalCenter
                text: delayBox.shownText
                font: Typography.labelSmall
                color: delayBox.shownColor
                elide: Text.ElideRight
            }
        }
        MouseArea {
            id: delayArea
            anchors.fill: parent
            enabled: root.delayKind !== ProxyDelayKind.Testing
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.testDelay()
        }
    }

    // `_ProxyComputedMark`: the pinned proxy of a URLTest or Fallback group.
    Loader {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        active: root.pinned
        source: Qt.resolvedUrl("ProxyPinMark.qml")
    }

    Component {
        id: fadeComponent
        SequentialAnimation {
            NumberAnimation {
                target: face
                property: "opacity"
                to: 0
                duration: 105 * KitRules.motion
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
                    duration: 195 * KitRules.motion
                }
                NumberAnimation {
                    target: face
                    property: "scale"
                    from: 0.92
                    to: 1
                    duration: 195 * KitRules.motion
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
}
