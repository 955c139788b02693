// The frame of the quick option cards (TUN, system proxy, VPN): the header,
// and "Options" with the switch of the card's setting. The switch writes at
// once and asks nothing; a tap elsewhere opens the card's settings sheet.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Qel
import Qel.Widgets

DashboardCardFrame {
    id: root

    required property bool checked
    // The settings sheet's title, and the file of its rows (loaded when
    // the sheet opens, so the dashboard does not load the settings rows).
    required property string sheetTitle
    required property url rowsFile
    // The sheet, made from its file when first opened.
    readonly property ComponentCache _sheets: ComponentCache {}

    signal toggled(bool checked)

    tappable: true
    onTapped: {
        const navigator = KitRules.navigatorOf(root) as Navigator;
        if (navigator !== null) {
            navigator.showSheet(root._sheets.load(Qt.resolvedUrl("QuickOptionSheet.qml")), { title: root.sheetTitle, rowsFile: root.rowsFile });
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16 * Typography.apFactor
        anchors.rightMargin: 8
        anchors.topMargin: 4
        anchors.bottomMargin: 8

        TooltipText {
            Layout.fillWidth: true
            text: Tr.t("options")
            font.family: Typography.titleSmall.family
            font.pointSize: Typography.titleSmall.pointSize - 1.5
            color: Qt.alpha(Theme.onSurface, 0.8)
        }
        Switch {
            id: optionSwitch
            objectName: "optionSwitch"
            checked: root.checked
            onToggled: {
                root.toggled(checked);
                checked = Qt.binding(() => root.checked);
            }
            Material.accent: Theme.primary
            // The handle lies flat, as the kit's switches are drawn: its
            // shadow is drawn through a layer as large as the shadow's
            // reach (220 × 220), kept in memory for each switch shown.
            indicator: SwitchIndicator {
                x: optionSwitch.leftPadding + (optionSwitch.availableWidth - width) / 2
                y: optionSwitch.topPadding + (optionSwitch.availableHeight - height) / 2
                control: optionSwitch
                Material.elevation: 0

                Ripple {
                    x: parent.handle.x + parent.handle.width / 2 - width / 2
                    y: parent.handle.y + parent.handle.height / 2 - height / 2
                    width: 28
                    height: 28
                    pressed: optionSwitch.pressed
                    active: enabled && (optionSwitch.down || optionSwitch.visualFocus || optionSwitch.hovered)
                    color: optionSwitch.checked ? optionSwitch.Material.highlightedRippleColor
                                                : optionSwitch.Material.rippleColor
                }
            }
        }
    }
}
