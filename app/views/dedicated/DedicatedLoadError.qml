// A section that failed to load: a cloud-off icon, what failed, a hint and
// a Retry button that carries the section's key.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

ColumnLayout {
    id: root

    required property string viewKey
    required property string noun

    signal retryRequested()

    spacing: 8

    KitIcon {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 12
        name: "cloud_off"
        size: 36
        color: Theme.onSurfaceVariant
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Tr.t("dedicatedLoadFailed", [root.noun])
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.family: Typography.bodyLarge.family
        font.pointSize: Typography.bodyLarge.pointSize
        font.weight: Font.DemiBold
        color: Theme.onSurface
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Tr.t("dedicatedLoadFailedHint")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font: Typography.bodySmall
        color: Theme.onSurfaceVariant
    }
    TonalButton {
        objectName: root.viewKey
        Layout.alignment: Qt.AlignHCenter
        text: Tr.t("dedicatedRetry")
        icon.name: "view-refresh"
        onClicked: root.retryRequested()
    }
}
