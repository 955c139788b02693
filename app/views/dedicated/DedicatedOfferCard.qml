// One offer on sale in the dedicated tab: its name (and the Recommended
// pill), its headline price with its period and, when another period is
// cheaper per month, that period's monthly price; under them the flags of
// its first five countries and its summary. The whole card opens the offer.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel
import Qel.Widgets

CommonCard {
    id: root

    required property string name
    required property bool recommended
    required property string priceText
    required property string suffix
    required property string cheaperText
    required property string summary
    required property var countries

    signal opened()

    pressable: true
    onClicked: root.opened()

    Item {
        implicitHeight: column.implicitHeight + 32

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Flow {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 8

                    Text {
                        textFormat: Text.PlainText
                        objectName: "offerName"
                        width: Math.min(implicitWidth, parent.width)
                        text: root.name
                        wrapMode: Text.Wrap
                        font.family: Typography.titleMedium.family
                        font.pointSize: Typography.titleMedium.pointSize
                        font.weight: Font.Bold
                        color: Theme.onSurface
                    }
                    DedicatedRecommendBadge {
                        visible: root.recommended
                    }
                }
                ColumnLayout {
                    Layout.maximumWidth: 170
                    Layout.alignment: Qt.AlignTop | Qt.AlignRight
                    spacing: 2

                    Row {
                        Layout.alignment: Qt.AlignRight
                        spacing: 2

                        Text {
                            id: price
                            textFormat: Text.PlainText
                            objectName: "offerPrice"
                            text: root.priceText
                            font.family: Typography.titleLarge.family
                            font.pointSize: Typography.titleLarge.pointSize
                            font.weight: Font.Bold
                            color: Theme.primary
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "offerSuffix"
                            anchors.baseline: price.baseline
                            text: root.suffix
                            font: Typography.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "offerCheaper"
                        Layout.alignment: Qt.AlignRight
                        Layout.maximumWidth: 170
                        visible: root.cheaperText.length > 0
                        text: root.cheaperText
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideRight
                        font: Typography.labelSmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: root.countries.length > 0 || root.summary.length > 0
                spacing: 6

                Repeater {
                    model: root.countries.length

                    DedicatedFlag {
                        required property int index
                        countryCode: root.countries[index]
                        flagWidth: 22
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "offerSummary"
                    Layout.fillWidth: true
                    // Wrapped text: the row gives it what is left, not its one-line width.
                    Layout.preferredWidth: 0
                    Layout.leftMargin: 2
                    text: root.summary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Typography.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
