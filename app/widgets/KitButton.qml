// A button of the kit's one family, on a pill of 40 with its label in
// sentence case and an optional leading icon: filled for a page's main
// action, tonal for a secondary one, outlined for a neutral one and text
// for the least emphasis. The four files of the family (`FilledButton`,
// `TonalButton`, `OutlinedButton`, `TextButton`) set its kind. Where a text
// button sits on a container, `contentColor` takes the container's
// on-colour.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Button {
    id: root

    enum Kind {
        Filled,
        Tonal,
        Outlined,
        Plain
    }

    property int kind: KitButton.Filled
    property string iconName: ""
    property color contentColor: root.kind === KitButton.Filled ? Theme.onPrimary
        : root.kind === KitButton.Tonal ? Theme.onSecondaryContainer : Theme.primary
    readonly property color containerColor: root.kind === KitButton.Filled ? Theme.primary
        : root.kind === KitButton.Tonal ? Theme.secondaryContainer : "transparent"
    readonly property bool _hasIcon: root.iconName !== ""
    readonly property bool _solid: root.kind === KitButton.Filled || root.kind === KitButton.Tonal
    readonly property color _shownContent: root.enabled ? root.contentColor : Qt.alpha(Theme.onSurface, 0.38)

    Accessible.name: root.text
    leftPadding: root.kind === KitButton.Plain ? 12 : 24
    rightPadding: root.kind === KitButton.Plain ? 12 : 24
    font: Typography.labelLarge

    // The label's size, measured outside the content item: an id inside a
    // control's deferred content would make its creation immediate.
    TextMetrics {
        id: labelMetrics
        font: Typography.labelLarge
        text: root.text
    }

    contentItem: Item {
        implicitWidth: Math.ceil(labelMetrics.advanceWidth) + (root._hasIcon ? 26 : 0)
        implicitHeight: Math.max(Math.ceil(labelMetrics.height), 18)
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root._hasIcon
                name: root.iconName
                size: 18
                color: root._shownContent
            }
            Text {
                objectName: "kitButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.availableWidth - (root._hasIcon ? 26 : 0))
                text: root.text
                textFormat: Text.PlainText
                font: Typography.labelLarge
                color: root._shownContent
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        objectName: "kitButtonContainer"
        implicitWidth: 64
        implicitHeight: 40
        y: (root.height - height) / 2
        height: 40
        radius: height / 2
        color: root.enabled || !root._solid ? root.containerColor : Qt.alpha(Theme.onSurface, 0.12)
        border.width: root.kind === KitButton.Outlined ? 1 : 0
        border.color: root.enabled ? Theme.outline : Qt.alpha(Theme.onSurface, 0.12)

        // The state layer: the content colour over the container while
        // hovered or pressed.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.contentColor
            opacity: root.down ? 0.12 : (root.hovered || root.visualFocus ? 0.08 : 0)
        }
    }
}
