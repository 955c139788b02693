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

    readonly property var style: AppState.proxiesStyleSetting

    // The sections: field, title key, card kind and the values with their
    // label keys and icons. The icon style shows only for the list layout.
    readonly property var sections: [
            { field: "type", title: "style", info: true, values: [
                { value: "tab", label: "tab", icon: "view_carousel" },
                { value: "list", label: "list", icon: "view_list" }] },
            { field: "sortType", title: "sort", info: true, values: [
                { value: "none", label: "defaultText", icon: "sort" },
                { value: "delay", label: "delay", icon: "network_ping" },
                { value: "name", label: "name", icon: "sort_by_alpha" }] },
            { field: "layout", title: "layout", info: false, values: [
                { value: "loose", label: "loose" },
                { value: "standard", label: "standard" },
                { value: "tight", label: "tight" }] },
            { field: "cardType", title: "size", info: false, values: [
                { value: "expand", label: "expand" },
                { value: "shrink", label: "shrink" },
                { value: "min", label: "min" }] },
            { field: "iconStyle", title: "iconStyle", info: false, onlyList: true, values: [
                { value: "none", label: "none" },
                { value: "standard", label: "standard" },
                { value: "icon", label: "onlyIcon" }] },
    ]

    function choose(field: string, value: string) {
        const change = {};
        change[field] = value;
        AppState.updateProxiesStyleSetting(change);
    }

    objectName: "proxiesSetting"
    clip: true
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: root.width

        Repeater {
            model: root.sections
            delegate: Column {
                id: section
                required property var modelData
                required property int index
                objectName: "section_" + section.modelData.field
                visible: section.modelData.onlyList !== true || root.style.type === "list"
                width: column.width

                ListHeader {
                    width: section.width
                    title: Tr.t(section.modelData.title)
                    isFirst: section.index === 0
                }
                Flickable {
                    width: section.width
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
                            model: section.modelData.values
                            // Both cards stand; the section's kind shows one.
                            delegate: Item {
                                id: choice
                                required property var modelData
                                readonly property bool chosen: root.style[section.modelData.field] === choice.modelData.value
                                readonly property Item card: section.modelData.info ? infoCard : textCard
                                objectName: "choice_" + section.modelData.field + "_" + choice.modelData.value
                                implicitWidth: choice.card.implicitWidth
                                implicitHeight: choice.card.implicitHeight

                                SettingInfoCard {
                                    id: infoCard
                                    visible: section.modelData.info === true
                                    label: Tr.t(choice.modelData.label)
                                    iconName: choice.modelData.icon === undefined ? "" : choice.modelData.icon
                                    isSelected: choice.chosen
                                    onClicked: root.choose(section.modelData.field, choice.modelData.value)
                                }
                                SettingTextCard {
                                    id: textCard
                                    visible: section.modelData.info !== true
                                    label: Tr.t(choice.modelData.label)
                                    isSelected: choice.chosen
                                    onClicked: root.choose(section.modelData.field, choice.modelData.value)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
