// The head of the buy page: the offer's name with "Recommended", its
// description and its traffic quota.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

DedicatedSection {
    id: root

    required property DedicatedBuyPageModel model

    RowLayout {
        width: parent.width
        spacing: 8
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.model.offerName
            wrapMode: Text.Wrap
            font.family: Typography.titleLarge.family
            font.pixelSize: Typography.titleLarge.pixelSize
            font.weight: Font.Bold
            color: Theme.onSurface
        }
        Rectangle {
            visible: root.model.recommended
            implicitWidth: badge.implicitWidth + 16
            implicitHeight: badge.implicitHeight + 6
            radius: height / 2
            color: Theme.primaryContainer
            Text {
                id: badge
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: Tr.t("dedicatedRecommended")
                font: Typography.labelMedium
                color: Theme.onPrimaryContainer
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        visible: text.length > 0
        text: root.model.content
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: Theme.onSurfaceVariant
    }
    Row {
        visible: root.model.quotaLabel.length > 0
        spacing: 6
        KitIcon {
            name: "data_usage"
            size: 18
            color: Theme.onSurfaceVariant
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-buy-quota"
            text: root.model.quotaLabel
            font: Typography.bodyMedium
            color: Theme.onSurfaceVariant
        }
    }
}
