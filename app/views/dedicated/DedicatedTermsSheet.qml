// The dedicated terms of service in a bottom sheet: the title with the
// version, the terms as Markdown (nothing fetched, links do nothing), and
// "Agree", enabled once terms with content are there. It opens at 85 % of
// the height and can be dragged down to 40 %; the failure of a load shows
// its message with Retry.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    required property DedicatedTermsSheetModel model
    readonly property real heightFraction: 0.85
    readonly property real minHeightFraction: 0.4

    objectName: "dedicatedTermsSheet"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 4
                radius: 2
                color: Qt.alpha(Theme.onSurfaceVariant, 0.4)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 12
            spacing: 8

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.model.title
                wrapMode: Text.Wrap
                font: Typography.titleLarge
                color: Theme.onSurface
            }
            Rectangle {
                objectName: "dedicated-terms-version"
                visible: root.model.versionText.length > 0
                implicitWidth: versionText.implicitWidth + 16
                implicitHeight: versionText.implicitHeight + 6
                radius: height / 2
                color: Theme.secondaryContainer
                Text {
                    id: versionText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: root.model.versionText
                    font: Typography.labelMedium
                    color: Theme.onSecondaryContainer
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.outlineVariant
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: root.model.loading
                running: visible
            }
            Flickable {
                objectName: "dedicated-terms-body"
                anchors.fill: parent
                visible: !root.model.loading && !root.model.failed && !root.model.empty
                contentWidth: width
                contentHeight: termsText.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Text {
                    id: termsText
                    objectName: "dedicated-terms-text"
                    x: 24
                    y: 16
                    width: parent.width - 48
                    textFormat: Text.MarkdownText
                    text: root.model.content
                    wrapMode: Text.Wrap
                    lineHeight: 1.6
                    font: Typography.bodyMedium
                    color: Theme.onSurface
                    linkColor: Theme.primary
                    // Links do nothing here: no handler for linkActivated.
                }
            }
            Column {
                objectName: "dedicated-terms-message"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: root.model.failed || root.model.empty
                spacing: 12

                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: root.model.failed ? "cloud_off" : "description"
                    size: 40
                    color: Theme.onSurfaceVariant
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "dedicated-terms-message-text"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.model.message
                    wrapMode: Text.Wrap
                    font: Typography.bodyMedium
                    color: Theme.onSurfaceVariant
                }
                TextButton {
                    objectName: "dedicated-terms-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.model.failed
                    text: Tr.t("dedicatedRetry")
                    onClicked: root.model.retry()
                }
            }
        }
        DedicatedSubmitButton {
            objectName: "dedicated-terms-agree"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            Layout.preferredHeight: 48
            enabled: root.model.canAgree
            text: Tr.t("dedicatedTermsAgree")
            onClicked: root.model.agree()
        }
    }
}
