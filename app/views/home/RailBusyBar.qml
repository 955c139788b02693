// The rail's busy bar: an endless progress bar in the theme's primary
// colour, made the first time something loads.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

ProgressBar {
    indeterminate: true
    Material.accent: Theme.primary
}
