// The input band of the support chat: the draft strip, the attach button,
// the growing input (up to 5 lines, as many characters as the panel takes,
// with their count near the limit) and the send button. Enter sends,
// Shift+Enter breaks the line; Ctrl+V is the page's before the input's own
// paste.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property SupportChatPageModel page
    readonly property alias input: input

    implicitHeight: column.implicitHeight + 16
    color: Theme.surface

    Connections {
        target: root.page
        function onInputCleared() {
            input.clear();
        }
        function onPasteTextRequested() {
            if (input.activeFocus) {
                input.paste();
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        // Made only while there are drafts.
        Loader {
            id: drafts
            Layout.fillWidth: true
            active: root.page.hasDrafts
            visible: drafts.active
            Component.onCompleted: drafts.setSource(Qt.resolvedUrl("SupportDraftStrip.qml"), { page: root.page })
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ToolButton {
                objectName: "support-attach"
                Layout.alignment: Qt.AlignBottom
                contentItem: KitIcon {
                    name: "add_circle_outline"
                    size: 24
                    color: Theme.onSurfaceVariant
                }
                onClicked: root.page.attach()
            }
            // The input scrolls inside its pill past 5 lines.
            Flickable {
                id: scroller
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(input.implicitHeight, input.lineHeight * 5 + 20)
                implicitWidth: input.implicitWidth
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                TextArea.flickable: TextArea {
                    id: input
                    textFormat: TextEdit.PlainText

                    readonly property real lineHeight: Typography.bodyMediumHeight

                    objectName: "support-input"
                    placeholderText: Tr.t("supportInputHint")
                    wrapMode: TextArea.Wrap
                    font: Typography.bodyMedium
                    leftPadding: 16
                    rightPadding: 16
                    background: Rectangle {
                        radius: 20
                        color: Theme.surfaceContainerHighest
                    }
                    onTextChanged: {
                        // Typed or pasted past the limit: the rest is cut.
                        if (input.length > root.page.composerLimit) {
                            input.remove(root.page.composerLimit, input.length);
                            return;
                        }
                        root.page.composerText = input.text;
                    }
                    Keys.priority: Keys.BeforeItem
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            event.accepted = root.page.handleEnter(true, (event.modifiers & Qt.ShiftModifier) !== 0,
                                                                   input.preeditText.length > 0, event.isAutoRepeat);
                        } else if (root.page.isImagePaste(event.key, event.modifiers)) {
                            event.accepted = true;
                            root.page.paste();
                        }
                    }
                }
            }
            Text {
                objectName: "support-counter"
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 14
                visible: root.page.composerCounter !== ""
                text: root.page.composerCounter
                textFormat: Text.PlainText
                font: Typography.labelSmall
                color: input.length >= root.page.composerLimit ? Theme.error : Theme.onSurfaceVariant
            }
            RoundButton {
                objectName: "support-send"
                Layout.alignment: Qt.AlignBottom
                enabled: root.page.canSend
                highlighted: true
                contentItem: KitIcon {
                    name: "send"
                    size: 20
                    color: Theme.onPrimary
                }
                ToolTip.text: Tr.t("supportSend")
                ToolTip.visible: hovered
                onClicked: root.page.send(input.text)
            }
        }
    }
}
