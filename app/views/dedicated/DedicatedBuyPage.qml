// The page that buys one dedicated machine of an offer: the offer, its
// regions (six until "Show all"), the billing period, the notice, and at
// the bottom the agreement, the summary, the price and "Buy now". While
// the order is placed the page cannot be left.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The route's argument: the offer's id in the dedicated catalog.
    property var offerId: 0
    readonly property DedicatedBuyPageModel model: DedicatedPageModels.buyPage(root.context, Number(root.offerId))

    // Back asks the scope, which keeps the page while an order is placed.
    function requestPop(): bool {
        return popScope.requestPop();
    }

    objectName: "dedicatedBuyPage"
    title: Tr.t("dedicatedBuyTitle")

    CommonPopScope {
        id: popScope
        anchors.fill: parent
        popHandler: function () { return !root.model.submitting; }

        Repeater {
            model: root.model.submitting ? 1 : 0
            SystemBackBlock {}
        }

        ColumnLayout {
            anchors.fill: parent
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
                        model: root.model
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
                                model: root.model.regions
                                DedicatedRegionTile {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    onPicked: regionId => root.model.selectRegion(regionId)
                                }
                            }
                        }
                        Button {
                            objectName: "dedicated-show-all-regions"
                            visible: root.model.showAllText.length > 0
                            flat: true
                            text: root.model.showAllText
                            onClicked: root.model.showAllRegions()
                        }
                    }
                    DedicatedSection {
                        Layout.fillWidth: true
                        title: Tr.t("dedicatedChoosePeriod")

                        DedicatedPeriodPicker {
                            width: parent.width
                            periods: root.model.periods
                            onPicked: key => root.model.selectPeriod(key)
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
                                objectName: "dedicated-buy-notice"
                                Layout.fillWidth: true
                                text: root.model.notice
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
                        agreed: root.model.agreed
                        locked: root.model.submitting
                        onToggled: value => root.model.toggleAgree(value)
                        onPrefixTapped: root.model.toggleAgreeFromText()
                        onTermsTapped: root.model.openTerms()
                    }
                    Text {
                        objectName: "dedicated-terms-error"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.model.termsError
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
                                objectName: "dedicated-buy-summary"
                                Layout.fillWidth: true
                                text: root.model.summary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Typography.bodySmall
                                color: Theme.onSurfaceVariant
                            }
                            Text {
                                objectName: "dedicated-buy-price"
                                Layout.fillWidth: true
                                text: root.model.priceText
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
                            submitting: root.model.submitting
                            enabled: root.model.canBuy
                            onClicked: root.model.submit()
                        }
                    }
                }
            }
        }
    }
}
