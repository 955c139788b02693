// The small transitions, effects and scopes: the switch boxes (each with a
// button that switches its child), the keep-alive scope, the grey-out mask,
// the expand chevron, the loading star and the compact button styles.

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel.Widgets

Flickable {
    id: root

    contentHeight: column.implicitHeight + 32
    clip: true

    component Swatch: Rectangle {
        property string label
        implicitWidth: 96
        implicitHeight: 48
        radius: 12
        Text {
            anchors.centerIn: parent
            text: parent.label
            font: Typography.labelLarge
            color: Theme.onPrimaryContainer
        }
    }
    component Caption: Text {
        font: Typography.titleSmall
        color: Theme.onSurface
    }

    Component {
        id: fadeThrough
        FadeThroughBox {}
    }
    Component {
        id: fadeScale
        FadeScaleBox {}
    }
    Component {
        id: fadeRotationScale
        FadeRotationScaleBox {}
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        Caption { text: "Switch boxes (press to switch)" }
        Flow {
            Layout.fillWidth: true
            spacing: 16
            Repeater {
                model: [
                    { name: "FadeThroughBox", box: fadeThrough },
                    { name: "FadeScaleBox", box: fadeScale },
                    { name: "FadeRotationScaleBox", box: fadeRotationScale },
                ]
                delegate: Column {
                    id: demo
                    required property var modelData
                    property bool second: false
                    spacing: 8
                    // The two children wait here, unseen, until the box takes them.
                    Item {
                        visible: false
                        Swatch { id: one; label: "One"; color: Theme.primaryContainer }
                        Swatch { id: two; label: "Two"; color: Theme.tertiaryContainer }
                    }
                    Loader {
                        width: 120
                        height: 56
                        sourceComponent: demo.modelData.box
                        onLoaded: item.child = Qt.binding(() => demo.second ? two : one)
                    }
                    Button {
                        text: demo.modelData.name
                        onClicked: demo.second = !demo.second
                    }
                }
            }
        }

        Caption { text: "KeepScope: kept (left) and dropped (right) while hidden" }
        RowLayout {
            spacing: 16
            Switch {
                id: shown
                checked: true
                text: "Shown"
            }
            Repeater {
                model: [true, false]
                delegate: KeepScope {
                    required property bool modelData
                    keep: modelData
                    active: shown.checked
                    implicitWidth: 160
                    implicitHeight: 48
                    sourceComponent: TextField {
                        placeholderText: "Type, then hide"
                    }
                }
            }
        }

        Caption { text: "DisabledMask, CommonExpandIcon, CommonCircleLoading" }
        RowLayout {
            spacing: 24
            DisabledMask {
                disabled: true
                Swatch { label: "Masked"; color: "#FF0000" }
            }
            DisabledMask {
                disabled: false
                Swatch { label: "Plain"; color: "#FF0000" }
            }
            CommonExpandIcon { expand: false; color: Theme.onSurface }
            CommonExpandIcon { expand: true; color: Theme.onSurface }
            CommonCircleLoading {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
            }
        }

        Caption { text: "Compact buttons: standard, then CommonMin…Theme" }
        RowLayout {
            spacing: 16
            Button {
                highlighted: true
                text: "Filled"
            }
            CommonMinFilledButtonTheme {
                Button {
                    highlighted: true
                    text: "Filled"
                }
            }
            Row {
                ToolButton { contentItem: KitIcon { name: "search"; size: 24; color: Theme.onSurfaceVariant } }
                ToolButton { contentItem: KitIcon { name: "sort"; size: 24; color: Theme.onSurfaceVariant } }
            }
            CommonMinIconButtonTheme {
                Row {
                    ToolButton { contentItem: KitIcon { name: "search"; color: Theme.onSurfaceVariant } }
                    ToolButton { contentItem: KitIcon { name: "sort"; color: Theme.onSurfaceVariant } }
                }
            }
        }
    }
}
