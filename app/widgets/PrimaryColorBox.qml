// Re-themes what it holds for a primary colour: `colors` is the scheme made
// from `primaryColor` (none: the system colour) in the caller's variant and
// the current brightness; its content reads it from there.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    property color primaryColor: "transparent"
    property bool hasPrimaryColor: false
    property string variant: "tonalSpot"
    readonly property var colors: scheme.colors
    default property alias content: root.data

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    SchemeColors {
        id: scheme
        seed: root.hasPrimaryColor ? root.primaryColor : "transparent"
        variant: root.variant
        dark: Theme.isDark
    }
}
