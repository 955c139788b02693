// The text scale of the theme page: the switch that turns the own scale on,
// and a slider from 80 % to 140 % with its percentage, greyed out and
// inert while the switch is off.
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Column {
    id: root

    required property PrimaryColorList formats
    readonly property var themeSetting: AppState.themeSetting
    readonly property var textScale: root.themeSetting.textScale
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
            value: root.textScale.enable === true
            onSwitched: value => SettingsWrites.theme({textScale: {enable: value, scale: root.textScale.scale}})
        }
    }
    RowLayout {
        x: 16
        width: root.width - 32
        spacing: 32
        enabled: root.textScale.enable === true
        opacity: enabled ? 1 : 0.38

        Slider {
            id: slider
            objectName: "scaleSlider"
            Layout.fillWidth: true
            from: 0.8
            to: 1.4
            value: root.textScale.scale
            onMoved: SettingsWrites.theme({textScale: {enable: root.textScale.enable, scale: slider.value}})
        }
        Text {
            objectName: "scaleText"
            text: root.formats.scaleText(slider.value)
            font: Typography.titleMedium
            color: Theme.onSurface
        }
    }
}
