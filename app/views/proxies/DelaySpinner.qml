// The spinner a proxy card shows while its delay is tested.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material

BusyIndicator {
    objectName: "delaySpinner"
    running: true
    padding: 0
}
