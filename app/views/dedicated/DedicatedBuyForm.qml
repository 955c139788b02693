// The buy page's body: the offer, the regions, the period and the notice
// in a scrolling column, and under it the agreement, the summary, the
// price and "Buy now".
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

ColumnLayout {
    id: root

    required property DedicatedBuyPageModel page

    spacing: 0

    Flickable {
        objectName: "dedicated-buy-content"
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 32, 760)
            x: (parent.width - width) / 2
            y: 16
            spacing: 12

            DedicatedBuyHeaderCard {
                Layout.fillWidth: true
                model: root.page
            }
            DedicatedSection {
                Layout.fillWidth: true
                title: Tr.t("dedicatedChooseCountry")

                GridLayout {
                    width: parent.width
                    columns: 2
                    columnSpacing: 8
                    rowSpacing: 8

                    Repeater {
                        model: root.page.regions
                        DedicatedRegionTile {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            onPicked: regionId => root.page.selectRegion(regionId)
                        }
                    }
                }
                TextButton {
                    objectName: "dedicated-show-all-regions"
                    visible: root.page.showAllText.length > 0
                    text: root.page.showAllText
                    onClicked: root.page.showAllRegions()
                }
            }
            DedicatedSection {
                Layout.fillWidth: true
                title: Tr.t("dedicatedChoosePeriod")

                DedicatedPeriodPicker {
                    width: parent.width
                    periods: root.page.periods
                    onPicked: key => root.page.selectPeriod(key)
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: noticeRow.implicitHeight + 24
                radius: 12
                color: Qt.alpha(Theme.primary, 0.08)

                RowLayout {
                    id: noticeRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    KitIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "info"
                        color: Theme.primary
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "dedicated-buy-notice"
                        Layout.fillWidth: true
                        text: root.page.notice
                        wrapMode: Text.Wrap
                        font: Typography.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: bottomBar.implicitHeight + 24
        color: Theme.surfaceContainer

        ColumnLayout {
            id: bottomBar
            width: Math.min(parent.width - 32, 760)
            x: (parent.width - width) / 2
            y: 12
            spacing: 8

            DedicatedAgreeRow {
                Layout.fillWidth: true
                agreed: root.page.agreed
                locked: root.page.submitting
                onToggled: value => root.page.toggleAgree(value)
                onPrefixTapped: root.page.toggleAgreeFromText()
                onTermsTapped: root.page.openTerms()
            }
            Text {
                textFormat: Text.PlainText
                objectName: "dedicated-terms-error"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.page.termsError
                wrapMode: Text.Wrap
                font: Typography.bodySmall
                color: Theme.error
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        textFormat: Text.PlainText
                        objectName: "dedicated-buy-summary"
                        Layout.fillWidth: true
                        text: root.page.summary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Typography.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "dedicated-buy-price"
                        Layout.fillWidth: true
                        text: root.page.priceText
                        font.family: Typography.headlineSmall.family
                        font.pixelSize: Typography.headlineSmall.pixelSize
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                        color: Theme.onSurface
                    }
                }
                DedicatedSubmitButton {
                    objectName: "dedicated-buy-submit"
                    text: Tr.t("dedicatedBuyNow")
                    submitting: root.page.submitting
                    enabled: root.page.canBuy
                    onClicked: root.page.submit()
                }
            }
        }
    }
}
