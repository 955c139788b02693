// The application root inside the window: the application's navigator with
// the home page as its first page (the mobile view pushes its routes
// here), and over it the overlay that dialogs, status messages and the busy
// card use, with the title strip over narrow windows. It reports the
// content's size, and the pointer moving over it brings back paused frames.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    onWidthChanged: Root.reportViewSize(width, height)
    onHeightChanged: Root.reportViewSize(width, height)
    Component.onCompleted: Root.reportViewSize(width, height)

    HoverHandler {
        onPointChanged: Root.pointerMoved()
    }

    Navigator {
        id: appNavigator
        objectName: "appNavigator"

        anchors.fill: parent
        anchors.topMargin: Root.showsWindowHeader ? Root.windowHeaderHeight : 0
        initialItem: HomePage {}
    }

    // The title strip of narrow windows, made the first time it shows.
    KeepScope {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: Root.windowHeaderHeight
        visible: Root.showsWindowHeader
        z: 1
        keep: true
        active: Root.showsWindowHeader
        source: Qt.resolvedUrl("WindowHeader.qml")
    }

    // The status messages at the top, one at a time; the card is made for
    // the first.
    KeepScope {
        id: messageCard

        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(500, parent.width - 32)
        height: implicitHeight
        visible: Root.messages.currentId !== ""
        z: 2
        keep: true
        active: messageCard.visible
        source: Qt.resolvedUrl("StatusMessageCard.qml")
    }

    // The download of a profile being added, under the status messages in
    // either layout; made the first time a profile downloads.
    KeepScope {
        id: profileDownloadCard

        anchors.top: messageCard.visible ? messageCard.bottom : parent.top
        anchors.topMargin: 8 + (Root.showsWindowHeader ? Root.windowHeaderHeight : 0)
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, parent.width - 32)
        height: implicitHeight
        visible: Root.showsProfileDownload
        z: 2
        keep: true
        active: Root.showsProfileDownload
        source: Qt.resolvedUrl("ProfileDownloadCard.qml")
    }

    // The busy card of the mobile layout, sliding in from the right; made
    // the first time it is wanted.
    KeepScope {
        id: loadingCard

        readonly property real shownX: root.width - width - 16

        anchors.top: messageCard.visible ? messageCard.bottom : parent.top
        anchors.topMargin: 8 + (Root.showsWindowHeader ? Root.windowHeaderHeight : 0)
        // The download card stands for it while a profile downloads.
        x: Root.showsLoadingCard && !Root.showsProfileDownload ? shownX : root.width
        visible: x < root.width
        width: implicitWidth
        height: 54
        z: 2
        keep: true
        active: Root.showsLoadingCard || loadingCard.visible
        source: Qt.resolvedUrl("LoadingCard.qml")

        Behavior on x {
            NumberAnimation {
                duration: 200
            }
        }
    }

    DialogLayer {
        anchors.fill: parent
    }
}
