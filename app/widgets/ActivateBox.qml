// While `active` is false its content and everything in it ignore pointer
// input, which passes through to whatever lies below.

pragma ComponentBehavior: Bound

import QtQuick

Item {
    id: root

    property bool active: true
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        enabled: root.active
    }
}
