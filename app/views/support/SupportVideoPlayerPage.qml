// A video of the support chat, streamed from its access address on a black
// page: a ring while it loads, then the picture at its aspect ratio above a
// row of play/pause, a seek bar and "position / duration"; tapping the
// picture plays or pauses. A video that cannot play says "Download failed".
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The route's arguments (empty when pushed without them).
    property url url
    property string name

    readonly property SupportVideoPlayerModel model: SupportVideoPlayerModel {
        source: root.url
        videoOutput: video
    }

    objectName: "SupportVideoPlayerPage"
    title: root.name
    color: "black"
    // The bar on black, its title and icons white; the message bar as
    // everywhere.
    colors: ({
            surface: "black",
            onSurface: "white",
            onSurfaceVariant: "white",
            isDark: true,
            error: Theme.error,
            onError: Theme.onError,
            inverseSurface: Theme.inverseSurface,
            inverseOnSurface: Theme.inverseOnSurface
        })

    Text {
        textFormat: Text.PlainText
        objectName: "support-video-failed"
        anchors.centerIn: parent
        visible: root.model.failed
        text: Tr.t("supportDownloadFailed")
        font: Typography.bodyMedium
        color: "white"
    }

    BusyIndicator {
        objectName: "support-video-loading"
        anchors.centerIn: parent
        visible: !root.model.ready && !root.model.failed
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.model.ready && !root.model.failed

        VideoOutput {
            id: video
            objectName: "support-video-output"
            Layout.fillWidth: true
            Layout.fillHeight: true
            fillMode: VideoOutput.PreserveAspectFit

            TapHandler {
                onTapped: root.model.toggle()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 0

            ToolButton {
                objectName: "support-video-toggle"
                contentItem: KitIcon {
                    name: root.model.playing ? "pause" : "play_arrow"
                    color: "white"
                }
                onClicked: root.model.toggle()
            }
            Item {
                implicitWidth: 8
            }
            Slider {
                objectName: "support-video-progress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: root.model.progress
                onMoved: root.model.seek(value)
            }
            Item {
                implicitWidth: 16
            }
            Text {
                textFormat: Text.PlainText
                objectName: "support-video-time"
                text: root.model.positionText + " / " + root.model.durationText
                font: Typography.bodySmall
                color: "white"
            }
        }
    }
}
