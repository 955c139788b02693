// The page of a route whose view has not landed yet, titled with the
// route's name.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

PageFrame {
    id: root

    required property string routeName

    objectName: "routePlaceholder"
    title: root.routeName

    NullStatus {
        anchors.fill: parent
        label: root.routeName
    }
}
