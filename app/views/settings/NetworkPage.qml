// The network settings page opened from the advanced configuration.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    title: Tr.t("network")

    NetworkListView {
        anchors.fill: parent
    }
}
