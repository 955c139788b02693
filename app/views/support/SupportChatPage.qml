// The support chat: the sign-in card while signed out; while signed in the
// conversation newest at the bottom (older tickets load near the top, a
// short list keeps loading), the welcome card, the offline strip, the
// new-messages button and the composer. Files are dropped onto the page
// while signed in; Ctrl+V of an image anywhere on the page adds a draft.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    readonly property SupportChatPageModel model: SupportChatPageModel {
        context: root.context
    }

    objectName: "SupportChatPage"
    title: Tr.t("supportChatTitle")
    subtitle: root.model.statusText
    subtitleKey: "support-header-status"
    actions: [
        ToolButton {
            objectName: "support-menu-end"
            visible: root.model.canEndSession
            contentItem: KitIcon {
                name: "more_vert"
                color: Theme.onSurfaceVariant
            }
            onClicked: {
                endMenu.active = true;
                (endMenu.item as SupportEndSessionMenu).popup();
            }
            // Made on the first press.
            Loader {
                id: endMenu
                active: false
                Component.onCompleted: endMenu.setSource(Qt.resolvedUrl("SupportEndSessionMenu.qml"),
                                                         { page: root.model })
            }
        }
    ]

    Connections {
        target: root.model
        function onScrollToBottomRequested() {
            list.positionViewAtBeginning();
        }
        function onExtentRequested() {
            extentCheck.restart();
        }
    }

    // After the next frame: whether the list can scroll yet.
    FrameAnimation {
        id: extentCheck
        function restart() {
            running = true;
        }
        onTriggered: {
            running = false;
            root.model.reportExtent(list.contentHeight - list.height);
        }
    }

    // Ctrl+V while the input does not have the focus.
    Keys.onPressed: event => {
        if (root.model.isImagePaste(event.key, event.modifiers)) {
            event.accepted = true;
            root.model.paste();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Loader {
            objectName: "support-offline"
            Layout.fillWidth: true
            active: root.model.signedIn && root.model.offline
            visible: active
            source: Qt.resolvedUrl("SupportOfflineStrip.qml")
        }

        Item {
            objectName: "support-content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 760
            Layout.alignment: Qt.AlignHCenter

            // The cards, the rings and the draft strip are made only while
            // they show: the first frame of a conversation needs none.
            Loader {
                id: loginCard
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                active: !root.model.signedIn
                source: Qt.resolvedUrl("SupportLoginRequired.qml")
            }
            Connections {
                target: loginCard.item
                function onLoginRequested() {
                    root.model.goLogin();
                }
            }

            SupportTimelineList {
                id: list
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                // Rows scrolled out stay under the bar.
                clip: true
                visible: root.model.signedIn && root.model.timeline.count > 0
                page: root.model
            }

            // Older history loading, above the oldest message.
            Loader {
                objectName: "support-history-loading"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                width: 32
                height: 32
                active: list.visible && root.model.loadingHistory
                source: Qt.resolvedUrl("SupportBusyRing.qml")
            }

            Loader {
                anchors.centerIn: parent
                active: root.model.signedIn && root.model.timeline.count === 0 && root.model.initialLoading
                source: Qt.resolvedUrl("SupportBusyRing.qml")
            }

            Loader {
                id: welcomeCard
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                active: root.model.signedIn && root.model.timeline.count === 0 && !root.model.initialLoading
                source: Qt.resolvedUrl("SupportEmptyState.qml")
            }
            Connections {
                target: welcomeCard.item
                function onTopicChosen(text) {
                    composer.input.text = text;
                    composer.input.cursorPosition = text.length;
                    composer.input.forceActiveFocus();
                }
            }

            Loader {
                id: newMessages
                objectName: "support-new-messages"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                active: root.model.signedIn && root.model.showNewMessages
                visible: newMessages.active
                Component.onCompleted: newMessages.setSource(Qt.resolvedUrl("SupportNewMessagesButton.qml"),
                                                             { page: root.model })
            }
        }

        SupportComposer {
            id: composer
            Layout.fillWidth: true
            Layout.maximumWidth: 760
            Layout.alignment: Qt.AlignHCenter
            visible: root.model.signedIn
            page: root.model
        }
    }

    // The drop area and its overlay take the whole page, its bar included.
    DropArea {
        id: drop
        parent: root
        anchors.fill: parent
        enabled: root.model.signedIn
        keys: ["text/uri-list"]
        onDropped: dropEvent => {
            if (dropEvent.hasUrls) {
                root.model.drop(dropEvent.urls);
            } else {
                // A drag from inside the application carries its list only
                // in the dragged item's own mime data.
                const data = dropEvent.source ? dropEvent.source.Drag.mimeData : undefined;
                root.model.dropUriList(data ? String(data["text/uri-list"] ?? "") : "");
            }
            dropEvent.accept();
        }
    }

    Loader {
        objectName: "support-drop-overlay"
        parent: root
        anchors.fill: parent
        active: drop.containsDrag
        visible: active
        source: Qt.resolvedUrl("SupportDropOverlay.qml")
    }
}
