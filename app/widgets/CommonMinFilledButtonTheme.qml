// The compact style of a filled button in an app bar or a dense toolbar:
// padding 8 left and right, none above and below, dense, shrunk to fit.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CompactButtonTheme {
    horizontalPadding: 8
}
