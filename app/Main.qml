pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

ApplicationWindow {
    id: root

    width: 960
    height: 640
    minimumWidth: 640
    minimumHeight: 480
    visible: true
    title: "Qel"

    Material.theme: Material.System
}
