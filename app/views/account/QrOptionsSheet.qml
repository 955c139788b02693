// The QR code's options, from a long press or a right click on it: share
// or save, each closing the sheet first.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Drawer {
    id: root

    property var colors: Theme
    required property RefererPageModel model

    objectName: "qrOptionsSheet"
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    height: column.implicitHeight + 24

    background: Rectangle {
        color: root.colors.surfaceContainerLow
        radius: 16
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 0

        ItemDelegate {
            objectName: "qrOptionShare"
            Layout.fillWidth: true
            icon.source: ""
            text: Tr.t("referShareQr")
            onClicked: {
                root.close();
                root.model.shareQrCode();
            }
        }
        ItemDelegate {
            objectName: "qrOptionSave"
            Layout.fillWidth: true
            icon.source: ""
            text: Tr.t("referSaveToDesktop")
            onClicked: {
                root.close();
                root.model.saveQrCode();
            }
        }
    }
}
