// The host's window: it holds the application root and hands its close
// button and Ctrl+W (Command-W) to the controller, which hides the window
// or ends the application. It cannot be maximized from its frame.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel

ApplicationWindow {
    id: root

    width: 680
    height: 580
    minimumWidth: 380
    minimumHeight: 400
    title: "Qel"
    color: Root.theme.surface

    Material.theme: Root.isDark ? Material.Dark : Material.Light
    Material.accent: Root.theme.primary
    Material.primary: Root.theme.primary

    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint |
           Qt.WindowCloseButtonHint

    onClosing: close => {
        close.accepted = false
        Root.requestClose()
    }

    Shortcut {
        sequence: "Ctrl+W"
        onActivated: Root.requestClose()
    }

    ApplicationRoot {
        anchors.fill: parent
    }
}
