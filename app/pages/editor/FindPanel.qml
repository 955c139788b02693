// The find bar of the code editor: the query with its case and regex
// toggles, the "n/m" result ("none" without matches), previous and next,
// and close. Enter moves to the next match. Zero high while closed.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

Rectangle {
    id: root

    required property TextFinder finder
    property bool open: false
    property bool isMobileView: false
    readonly property real preferredHeight: root.open ? (root.isMobileView ? 104 : 52) + 8 : 0
    readonly property alias queryField: query

    signal closeRequested()
    signal moved()

    implicitHeight: root.preferredHeight
    visible: root.open
    color: Theme.surface
    clip: true

    GridLayout {
        anchors.fill: parent
        anchors.bottomMargin: 8
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        columns: root.isMobileView ? 1 : 2
        rowSpacing: 4

        RowLayout {
            Layout.maximumWidth: 360
            Layout.row: root.isMobileView ? 1 : 0
            Layout.column: 0
            spacing: 8

            TextField {
                id: query
                objectName: "findQuery"
                Layout.fillWidth: true
                font: Typography.bodyMedium
                text: root.finder.query
                onTextEdited: root.finder.query = text
                onAccepted: {
                    root.finder.next();
                    root.moved();
                    query.forceActiveFocus();
                }
            }
            FindToggle {
                objectName: "caseToggle"
                label: "Aa"
                on: root.finder.caseSensitive
                onFlipped: root.finder.caseSensitive = !root.finder.caseSensitive
            }
            FindToggle {
                objectName: "regexToggle"
                label: ".*"
                on: root.finder.regex
                onFlipped: root.finder.regex = !root.finder.regex
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.row: 0
            Layout.column: root.isMobileView ? 0 : 1
            spacing: 2

            Text {
                textFormat: Text.PlainText
                objectName: "findResult"
                Layout.leftMargin: 12
                Layout.fillWidth: true
                text: root.finder.resultText
                font: Typography.bodyMedium
                color: Theme.onSurface
            }
            RoundButton {
                objectName: "previousMatch"
                flat: true
                enabled: root.finder.count > 0
                contentItem: KitIcon {
                    name: "arrow_upward"
                    color: Theme.onSurfaceVariant
                    opacity: root.finder.count > 0 ? 1 : 0.38
                    size: 16
                }
                onClicked: {
                    root.finder.previous();
                    root.moved();
                }
            }
            RoundButton {
                objectName: "nextMatch"
                flat: true
                enabled: root.finder.count > 0
                contentItem: KitIcon {
                    name: "arrow_downward"
                    color: Theme.onSurfaceVariant
                    opacity: root.finder.count > 0 ? 1 : 0.38
                    size: 16
                }
                onClicked: {
                    root.finder.next();
                    root.moved();
                }
            }
            RoundButton {
                objectName: "closeFind"
                flat: true
                contentItem: KitIcon {
                    name: "close"
                    color: Theme.onSurfaceVariant
                    size: 16
                }
                onClicked: root.closeRequested()
            }
        }
    }
}
