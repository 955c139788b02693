// A material icon by its standard name, drawn from the bundled icon font.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Text {
    id: root
    textFormat: Text.PlainText

    required property string name
    property real size: 20

    text: root.name
    font.family: Typography.iconFamily
    font.pixelSize: root.size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    renderType: Text.QtRendering
}
