// The renew sheet of a machine: a period among its renewal prices, the
// agreement to the terms, the price and "Pay now". The model closes the
// sheet with what the machine page opens next; while it submits, the
// sheet cannot be closed.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

DedicatedSheetFrame {
    id: root

    required property DedicatedRenewSheetModel model

    objectName: "dedicatedRenewSheet"
    busy: root.model.submitting

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("dedicatedRenewSheetTitle")
        font: Typography.titleLarge
        color: Theme.onSurface
    }
    Text {
        textFormat: Text.PlainText
        objectName: "dedicated-renew-subtitle"
        width: parent.width
        text: root.model.subtitle
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: Theme.onSurfaceVariant
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("dedicatedRenewHint")
        wrapMode: Text.Wrap
        font: Typography.bodySmall
        color: Theme.onSurfaceVariant
    }
    DedicatedPeriodPicker {
        width: parent.width
        periods: root.model.periods
        onPicked: key => root.model.selectPeriod(key)
    }
    DedicatedAgreeRow {
        width: parent.width
        agreed: root.model.agreed
        locked: root.model.submitting
        onToggled: value => root.model.toggleAgree(value)
        onPrefixTapped: root.model.toggleAgreeFromText()
        onTermsTapped: root.model.openTerms()
    }
    Text {
        textFormat: Text.PlainText
        objectName: "dedicated-renew-error"
        width: parent.width
        visible: text.length > 0
        text: root.model.error
        wrapMode: Text.Wrap
        font: Typography.bodySmall
        color: Theme.error
    }
    RowLayout {
        width: parent.width
        spacing: 12

        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-renew-price"
            Layout.fillWidth: true
            text: root.model.priceText
            font.family: Typography.headlineSmall.family
            font.pixelSize: Typography.headlineSmall.pixelSize
            font.weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            color: Theme.onSurface
        }
        DedicatedSubmitButton {
            objectName: "dedicated-renew-submit"
            text: Tr.t("dedicatedRenewGoPay")
            submitting: root.model.submitting
            enabled: root.model.canPay
            onClicked: root.model.submit()
        }
    }
}
