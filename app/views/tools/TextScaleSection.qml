// The text scale of the theme page: the switch that turns the own scale on,
// and a slider from 80 % to 140 % with its percentage, greyed out and
// inert while the switch is off.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Column {
    id: root

    required property PrimaryColorList formats
    required property ThemeSettings settings
    readonly property alias slider: slider

    spacing: 8

    ListItem {
        objectName: "textScaleItem"
        width: root.width
        title: Tr.t("textScale")
        leading: KitIcon {
            name: "text_fields"
            color: Theme.onSurfaceVariant
        }
        delegate: SwitchDelegate {
            value: root.settings.textScaleEnabled
            onSwitched: value => root.settings.textScaleEnabled = value
        }
    }
    RowLayout {
        x: 16
        width: root.width - 32
        spacing: 32
        enabled: root.settings.textScaleEnabled
        opacity: enabled ? 1 : 0.38

        Slider {
            id: slider
            objectName: "scaleSlider"
            Layout.fillWidth: true
            from: root.settings.minTextScale
            to: root.settings.maxTextScale
            value: root.settings.textScale
            onMoved: root.settings.textScale = slider.value
        }
        Text {
            textFormat: Text.PlainText
            objectName: "scaleText"
            text: root.formats.scaleText(slider.value)
            font: Typography.titleMedium
            color: Theme.onSurface
        }
    }
}
