// The failed first connection: the error in the error colours with a retry
// mark; a press retries once (presses during the retry do nothing).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

AbstractButton {
    id: root

    required property StartButtonModel model
    readonly property string errorKey: root.model.errorKey
    readonly property bool retrying: root.model.retrying

    objectName: "errorButton"
    text: Tr.t(root.errorKey)
    implicitHeight: 48
    implicitWidth: row.implicitWidth + 48
    Accessible.role: Accessible.Button
    Accessible.name: Tr.t("startButtonErrorSemantics", [root.text])

    background: Rectangle {
        radius: 24
        color: Theme.errorContainer
        border.width: 1
        border.color: Qt.alpha(Theme.error, 0.4)
    }
    // Deferring the content only pays when a style replaces it; none does.
    contentItem: Item { // qmllint disable deferred-property-id
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "error_outline"
                size: 20
                color: Theme.onErrorContainer
            }
            Text {
                textFormat: Text.PlainText
                objectName: "errorText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font.family: Typography.titleMedium.family
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Theme.onErrorContainer
            }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                KitIcon {
                    anchors.centerIn: parent
                    visible: !root.retrying
                    name: "refresh"
                    size: 20
                    color: Theme.onErrorContainer
                }
                BusyIndicator {
                    objectName: "retrySpinner"
                    anchors.fill: parent
                    visible: root.retrying
                    running: root.retrying
                    padding: 0
                    Material.accent: Theme.onErrorContainer
                }
            }
        }
    }
}
