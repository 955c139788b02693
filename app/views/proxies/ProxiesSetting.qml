// The body of the proxies page's style sheet: one section per field of the
// persisted style (layout type, sort, density, card size and, for the list
// layout, the group icon style). Each choice is written at once, one field
// at a time; the card of the current value is selected.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Flickable {
    id: root

    // Reads how many sections there are.
    readonly property ProxiesStyleChoices choices: ProxiesStyleChoices {}

    objectName: "proxiesSetting"
    clip: true
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: root.width

        Repeater {
            model: root.choices.sectionCount
            delegate: Column {
                id: sectionColumn
                required property int index
                readonly property ProxiesStyleChoices choices: ProxiesStyleChoices {
                    section: sectionColumn.index
                }
                objectName: "section_" + sectionColumn.choices.field
                visible: sectionColumn.choices.isShown
                width: column.width

                ListHeader {
                    width: sectionColumn.width
                    title: Tr.t(sectionColumn.choices.title)
                    isFirst: sectionColumn.index === 0
                }
                Flickable {
                    width: sectionColumn.width
                    height: cards.implicitHeight
                    contentWidth: cards.implicitWidth + 32
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: cards
                        x: 16
                        spacing: 16
                        Repeater {
                            model: sectionColumn.choices
                            // Both cards stand; the section's kind shows one.
                            delegate: Item {
                                id: choice
                                required property int index
                                required property string value
                                required property string label
                                required property string icon
                                required property bool isChosen
                                readonly property Item card: sectionColumn.choices.isInfo ? infoCard : textCard
                                objectName: "choice_" + sectionColumn.choices.field + "_" + choice.value
                                implicitWidth: choice.card.implicitWidth
                                implicitHeight: choice.card.implicitHeight

                                SettingInfoCard {
                                    id: infoCard
                                    visible: sectionColumn.choices.isInfo
                                    label: Tr.t(choice.label)
                                    iconName: choice.icon
                                    isSelected: choice.isChosen
                                    onClicked: sectionColumn.choices.choose(choice.index)
                                }
                                SettingTextCard {
                                    id: textCard
                                    visible: !sectionColumn.choices.isInfo
                                    label: Tr.t(choice.label)
                                    isSelected: choice.isChosen
                                    onClicked: sectionColumn.choices.choose(choice.index)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
