// A message still on its way: at the right at 70 % opacity, a small ring
// while uploading or sending, an error button while failed whose sheet
// offers Retry and Delete.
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
    required property SupportTimelineModel timeline
    required property SupportChatPageModel page

    readonly property bool failed: root.pendingState === SupportTimelineModel.Failed

    objectName: "support-pending-" + root.localId
    implicitHeight: row.implicitHeight + 8

    RowLayout {
        id: row
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        ToolButton {
            objectName: "support-pending-failed"
            visible: root.failed
            contentItem: KitIcon {
                name: "error"
                color: Theme.error
            }
            ToolTip.text: Tr.t("supportSendFailed")
            ToolTip.visible: hovered
            onClicked: {
                actions.active = true;
                (actions.item as SupportPendingActions).open();
            }
        }
        Rectangle {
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
