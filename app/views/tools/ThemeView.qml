// The theme page: the theme mode, the colour grid (the system colour, the
// stored colours, an add cell; a long press marks a colour for removal)
// with the scheme variant and a reset, pure black, and the text scale.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    readonly property PrimaryColorList colors: colorList
    readonly property ThemeSettings theme: ThemeSettings {}

    function requestPop(): bool {
        if (colorList.isRemoving) {
            colorList.unmark();
            return false;
        }
        return true;
    }

    function addColor() {
        Dialogs.showCommonDialog(root, paletteDialog, {color: colorList.paletteStart}, color => {
            if (color !== undefined && !colorList.add(color)) {
                Controller.showNotice(Tr.t("existsTip", [Tr.t("colorSchemes")]));
            }
        });
    }

    function askRemove() {
        Dialogs.showMessage(root, Tr.t("tip"), Tr.t("deleteTip", [Tr.t("colorSchemes")]), () => colorList.removeMarked());
    }

    function askReset() {
        Dialogs.showMessage(root, Tr.t("tip"), Tr.t("resetTip"), () => colorList.reset());
    }

    function chooseVariant() {
        Dialogs.showCommonDialog(root, variantDialog, {
            title: Tr.t("colorSchemes"),
            options: colorList.schemeVariants,
            value: colorList.schemeVariant,
            textBuilder: variant => Tr.t(variant + "Scheme"),
        }, variant => {
            if (variant !== undefined) {
                colorList.setSchemeVariant(variant);
            }
        });
    }

    title: Tr.t("theme")

    PrimaryColorList {
        id: colorList
        width: Math.max(0, root.width - 32)
    }

    Component {
        id: paletteDialog
        PaletteDialog {}
    }
    Component {
        id: variantDialog
        OptionsDialog {}
    }

    SettingsList {
        anchors.fill: parent

        ItemCard {
            x: 16
            width: parent.width - 32
            label: Tr.t("themeMode")
            icon: "brightness_4"

            Row {
                spacing: 16
                height: 56

                Repeater {
                    model: [["system", "brightness_auto", "auto"], ["light", "light_mode", "light"],
                        ["dark", "dark_mode", "dark"]]
                    delegate: CommonCard {
                        id: modeCard

                        required property var modelData

                        objectName: "mode_" + modeCard.modelData[0]
                        height: 56
                        pressable: true
                        isSelected: root.theme.themeMode === modeCard.modelData[0]
                        onClicked: root.theme.themeMode = modeCard.modelData[0]

                        Row {
                            padding: 16
                            spacing: 8

                            KitIcon {
                                name: modeCard.modelData[1]
                                color: modeCard.foreground
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: Tr.t(modeCard.modelData[2])
                                font: Typography.bodyMedium
                                color: modeCard.foreground
                            }
                        }
                    }
                }
            }
        }
        Item {
            width: parent.width
            height: 16
        }
        ColorSection {
            x: 16
            width: parent.width - 32
            list: colorList
            onAddRequested: root.addColor()
            onRemoveRequested: root.askRemove()
            onResetRequested: root.askReset()
            onVariantRequested: root.chooseVariant()
        }
        Item {
            width: parent.width
            height: 16
        }
        ListItem {
            objectName: "pureBlackItem"
            width: parent.width
            title: Tr.t("pureBlackMode")
            leading: KitIcon {
                name: "contrast"
                color: Theme.onSurfaceVariant
            }
            delegate: SwitchDelegate {
                value: root.theme.pureBlack
                onSwitched: value => root.theme.pureBlack = value
            }
        }
        Item {
            width: parent.width
            height: 16
        }
        TextScaleSection {
            width: parent.width
            formats: colorList
            settings: root.theme
        }
        Item {
            width: parent.width
            height: 32
        }
    }
}
