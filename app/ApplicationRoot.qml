// The application root inside the window: the application's navigator with
// the home page as its first page (the mobile view pushes its routes
// here), and over it the overlay that dialogs and status messages use. It
// reports the content's size.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Item {
    id: root

    onWidthChanged: Root.reportViewSize(width, height)
    onHeightChanged: Root.reportViewSize(width, height)
    Component.onCompleted: Root.reportViewSize(width, height)

    Navigator {
        id: appNavigator
        objectName: "appNavigator"

        anchors.fill: parent
        initialItem: HomePage {}
    }

    // The status messages at the top, one at a time.
    Pane {
        id: messageCard

        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(500, parent.width - 32)
        visible: Root.messages.currentId !== ""
        z: 2
        Material.elevation: 4
        Material.background: Root.theme.surfaceContainerHigh
        padding: 16

        RowLayout {
            anchors.fill: parent

            Label {
                Layout.fillWidth: true
                text: Root.messages.currentText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Root.theme.onSurface
            }
            Button {
                visible: Root.messages.currentActionLabel !== ""
                text: Root.messages.currentActionLabel
                flat: true
                onClicked: Root.messages.pressAction(Root.messages.currentId)
            }
        }
    }

    RootDialog {
        anchors.centerIn: parent
    }
}
