// Greys its content out while `disabled` (each colour channel becomes the
// luminance plus 30 of 255, alpha kept); the content keeps its state and
// still takes input.

pragma ComponentBehavior: Bound

import QtQuick

Item {
    id: root

    property bool disabled: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        layer.enabled: root.disabled
        layer.effect: ShaderEffect {
            fragmentShader: "qrc:/Qel/Widgets/shaders/greyscale.frag.qsb"
        }
    }
}
