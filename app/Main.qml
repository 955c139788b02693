// The host's window: it holds the application root and hands its close
// button and Ctrl+W (Command-W) to the controller, which hides the window
// or ends the application. It cannot be maximized from its frame: the
// start-up gives it its frame's flags (a binding of Qt's flag names would
// have the first frame wait for Qt's whole table of names to be copied).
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
