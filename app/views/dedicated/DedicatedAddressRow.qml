// One address of the machine page: "IPv4" or "IPv6", the address, and a
// copy button.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

RowLayout {
    id: root

    required property string label
    required property string address
    required property string which

    signal copied

    spacing: 12

    Text {
        textFormat: Text.PlainText
        Layout.preferredWidth: 48
        text: root.label
        font: Typography.labelLarge
        color: Theme.onSurfaceVariant
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.address
        wrapMode: Text.WrapAnywhere
        font.family: Typography.bodyLarge.family
        font.pixelSize: Typography.bodyLarge.pixelSize
        color: Theme.onSurface
    }
    ToolButton {
        objectName: "dedicated-copy-" + root.which
        ToolTip.visible: hovered
        ToolTip.text: Tr.t("copy")
        contentItem: KitIcon {
            name: "content_copy"
            color: Theme.onSurfaceVariant
        }
        onClicked: root.copied()
    }
}
