// A message still on its way: at the right at 70 % opacity, a small ring
// while uploading or sending. Once failed, a line under the bubble says so
// with the panel's reason when it gave one; a press on the bubble or the
// line opens Retry and Delete just under what was pressed.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    required property string localId
    required property string text
    required property var previews
    required property int pendingState
    required property string failure
    required property SupportTimelineModel timeline
    required property SupportChatPageModel page

    readonly property bool failed: root.pendingState === SupportTimelineModel.Failed

    objectName: "support-pending-" + root.localId
    implicitHeight: column.implicitHeight + 8

    function openActions(pressed: Item) {
        actions.active = true;
        (actions.item as SupportPendingActions).popup(pressed, 0, pressed.height);
    }

    ColumnLayout {
        id: column
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Rectangle {
            id: bubble
            objectName: "support-pending-bubble"
            Layout.alignment: Qt.AlignRight
            opacity: 0.7
            implicitWidth: Math.min(body.implicitWidth + 24, root.timeline.bubbleMaxWidth)
            implicitHeight: body.implicitHeight + 16
            radius: 18
            color: Theme.primaryContainer

            ColumnLayout {
                id: body
                x: 12
                y: 8
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    Layout.maximumWidth: root.timeline.bubbleMaxWidth - 24
                    visible: root.text.length > 0
                    wrapMode: Text.Wrap
                    text: root.text
                    font: Typography.bodyMedium
                    color: Theme.onPrimaryContainer
                }
                Flow {
                    Layout.maximumWidth: root.timeline.bubbleMaxWidth - 24
                    visible: root.previews.length > 0
                    spacing: 8
                    Repeater {
                        model: root.previews
                        delegate: Rectangle {
                            id: preview
                            required property supportDraft modelData
                            width: 48
                            height: 48
                            radius: 12
                            clip: true
                            color: Theme.surfaceContainerHighest
                            Image {
                                anchors.fill: parent
                                visible: preview.modelData.isImage
                                source: preview.modelData.isImage ? preview.modelData.source : ""
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                            KitIcon {
                                anchors.centerIn: parent
                                visible: !preview.modelData.isImage
                                name: preview.modelData.isVideo ? "movie" : "description"
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                }
                BusyIndicator {
                    Layout.alignment: Qt.AlignRight
                    visible: !root.failed
                    running: visible
                    implicitWidth: 12
                    implicitHeight: 12
                    padding: 0
                }
            }
            TapHandler {
                enabled: root.failed
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: root.openActions(bubble)
            }
        }
        // Under the bubble's bottom edge, where the eye leaves it.
        RowLayout {
            id: failedLine
            objectName: "support-pending-failed"
            Layout.alignment: Qt.AlignRight
            Layout.maximumWidth: root.timeline.bubbleMaxWidth
            visible: root.failed
            spacing: 4
            KitIcon {
                Layout.alignment: Qt.AlignTop
                name: "error"
                size: 16
                color: Theme.error
            }
            Text {
                objectName: "support-pending-reason"
                Layout.maximumWidth: root.timeline.bubbleMaxWidth - 20
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: root.failure === "" ? Tr.t("supportSendFailed")
                                          : Tr.t("supportSendFailed") + "\n" + root.failure
                font: Typography.bodySmall
                color: Theme.error
            }
            TapHandler {
                onTapped: root.openActions(failedLine)
            }
        }
    }

    // Made on the first press of the error button.
    Loader {
        id: actions
        active: false
        Component.onCompleted: actions.setSource(Qt.resolvedUrl("SupportPendingActions.qml"),
                                                 { page: root.page, localId: root.localId })
    }
}
