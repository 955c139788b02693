// The head of the machine page: the flag, the offer's name over the
// provider, id and opening date, and the status chip.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

DedicatedSection {
    id: root

    required property DedicatedMachinePageModel model

    RowLayout {
        width: parent.width
        spacing: 12

        DedicatedFlag {
            Layout.alignment: Qt.AlignTop
            countryCode: root.model.countryCode
            flagWidth: 40
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: "dedicated-machine-name"
                Layout.fillWidth: true
                text: root.model.offerName
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Typography.titleMedium.family
                font.pixelSize: Typography.titleMedium.pixelSize
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Text {
                textFormat: Text.PlainText
                objectName: "dedicated-machine-subtitle"
                Layout.fillWidth: true
                text: root.model.subtitle
                wrapMode: Text.Wrap
                font: Typography.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        DedicatedStatusChip {
            Layout.alignment: Qt.AlignTop
            text: root.model.statusText
            tone: root.model.statusTone
            icon: root.model.statusIcon
        }
    }
}
