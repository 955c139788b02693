// The frame of an account or store page: the kit's scaffold, the page's
// seams as `context` (its models take them), and a bar at the bottom for the
// page's own messages: one at a time, on the error colour for an error,
// gone with the page. The application's status messages stay on the root.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

CommonScaffold {
    id: root

    readonly property PageContext context: PageContext {
        page: root
    }

    Rectangle {
        id: messageBar
        objectName: "messageBar"

        readonly property bool isError: root.context.messages.currentIsError

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        z: 10
        visible: root.context.messages.hasMessage
        height: messageText.implicitHeight + 28
        radius: 4
        color: messageBar.isError ? root.colors.error : root.colors.inverseSurface

        Text {
            id: messageText
            textFormat: Text.PlainText
            objectName: "messageText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: root.context.messages.currentText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font: Typography.bodyMedium
            color: messageBar.isError ? root.colors.onError : root.colors.inverseOnSurface
        }
    }
}
