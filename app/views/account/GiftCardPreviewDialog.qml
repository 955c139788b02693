// The question before a gift card is redeemed, over its ChoiceModel: the
// card's name as the title, its description, what it includes (each line
// with a check mark), the closing question, Cancel and Confirm. Escape or
// a tap outside answer nothing, which the page takes as no.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    required property ChoiceModel model

    objectName: "giftCardPreviewDialog"
    title: root.model.title

    Text {
        textFormat: Text.PlainText
        objectName: "giftDescription"
        width: parent.width
        visible: text !== ""
        bottomPadding: 8
        text: root.model.text
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurface
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        visible: root.model.lines.length > 0
        text: Tr.t("giftCardRewardsPreview")
        font: Typography.labelLarge
        color: root.colors.onSurfaceVariant
    }
    Repeater {
        model: root.model.lines.length

        Row {
            id: reward
            required property int index

            width: parent.width
            spacing: 6
            topPadding: 4
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 16
                color: root.colors.primary
            }
            Text {
                textFormat: Text.PlainText
                objectName: "giftReward_" + reward.index
                width: reward.width - 22
                text: root.model.lines[reward.index]
                wrapMode: Text.Wrap
                font: Typography.bodyMedium
                color: root.colors.onSurface
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        topPadding: 12
        text: Tr.t("giftCardConfirmRedeem")
        wrapMode: Text.Wrap
        font.family: Typography.bodyMedium.family
        font.pointSize: Typography.bodyMedium.pointSize
        font.weight: Font.DemiBold
        color: root.colors.onSurface
    }

    actions: [
        TextButton {
            objectName: "giftCancel"
            text: Tr.t("cancel")
            onClicked: {
                root.model.choose("cancel");
                root.close();
            }
        },
        TextButton {
            objectName: "giftConfirm"
            text: Tr.t("confirm")
            onClicked: {
                root.model.choose("confirm");
                root.close();
            }
        }
    ]
}
