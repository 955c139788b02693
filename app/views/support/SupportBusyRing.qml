// The chat page's loading ring, made only while something loads.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

BusyIndicator {
    running: true
}
