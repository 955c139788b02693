// One payment method: its icon (the generic one while it loads or without
// one), its name and whether it is chosen. The generic icon is a file of
// its own: the image widget's loader instantiates it.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Rectangle {
    id: root

    property var colors: Theme
    required property int methodId
    required property string name
    required property string icon
    required property bool selected

    signal chosen(int id)

    objectName: "method_" + root.methodId
    implicitHeight: 56
    radius: 12
    color: root.selected ? root.colors.primaryContainer : root.colors.surfaceContainer
    border.width: root.selected ? 2 : 0
    border.color: root.colors.primary

    TapHandler {
        onTapped: root.chosen(root.methodId)
    }

    readonly property ComponentCache _icons: ComponentCache {}
    readonly property Component _genericIcon: root._icons.load(Qt.resolvedUrl("PaymentMethodGenericIcon.qml"))

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        Item {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Loader {
                anchors.centerIn: parent
                active: root.icon === ""
                sourceComponent: root._genericIcon
            }
            ImageCacheWidget {
                anchors.fill: parent
                visible: root.icon !== ""
                imageUrl: root.icon
                fallback: root._genericIcon
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.name
            font: Typography.bodyLarge
            color: root.selected ? root.colors.onPrimaryContainer : root.colors.onSurface
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            text: root.selected ? "\u2714" : "\u25CB"
            font: Typography.titleMedium
            color: root.selected ? root.colors.onPrimaryContainer : root.colors.onSurfaceVariant
        }
    }
}
