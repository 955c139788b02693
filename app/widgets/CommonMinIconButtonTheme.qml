// The compact style of the icon buttons it holds: padding 4 left and right,
// none above and below, dense, shrunk to fit, icons 20 (scaled with the
// text).

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CompactButtonTheme {
    horizontalPadding: 4
    iconSize: 20
}
