// The segmented tab bar, an open popup menu and the editable grid.

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

Navigator {
    id: root

    initialItem: Flickable {
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: root.width - 32
            spacing: 16

            CommonTabBar {
                id: tabs
                values: ["rule", "global", "direct"]
                labels: ["Rule", "Global", "Direct"]
                groupValue: "global"
                color: Theme.surfaceContainerHigh
                onChosen: value => tabs.groupValue = value
            }
            CommonPopupBox {
                id: more
                Layout.alignment: Qt.AlignRight
                popup: Component {
                    CommonPopupMenu {
                        items: [
                            { label: "Sort", icon: "sort", children: [{ label: "By name", action: () => {} }] },
                            { label: "Layout", icon: "view_list", action: () => {} },
                            { label: "Unavailable", icon: "block" },
                        ]
                    }
                }
                KitIcon {
                    name: "more_vert"
                    size: 24
                    color: Theme.onSurfaceVariant
                }
            }
            SuperGrid {
                Layout.fillWidth: true
                crossAxisCount: root.width > 600 ? 4 : 2
                mainAxisSpacing: 16
                crossAxisSpacing: 16
                cardDelegate: Component {
                    CommonCard {
                        property var entry
                        infoLabel: entry ? entry.key : ""
                        infoIcon: "dashboard"
                        Item { implicitHeight: 20 }
                    }
                }
                Component.onCompleted: setChildren([
                    { key: "Network speed", crossAxisCellCount: 2, mainAxisCellCount: 1 },
                    { key: "Mode", crossAxisCellCount: 2, mainAxisCellCount: 1 },
                    { key: "Traffic", crossAxisCellCount: 1, mainAxisCellCount: 2 },
                    { key: "TUN", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                    { key: "IP", crossAxisCellCount: 1, mainAxisCellCount: 1 },
                ])
            }
            CommonCircleLoading {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
            }
        }
    }

    Timer {
        interval: 100
        running: true
        onTriggered: more.open()
    }
}
