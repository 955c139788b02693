// A row of actions spaced as everywhere in the application: `space` (4)
// between two actions and 8 after the last (also when there are none).

pragma ComponentBehavior: Bound

import QtQuick

Row {
    property real space: 4

    spacing: space
    rightPadding: 8
}
