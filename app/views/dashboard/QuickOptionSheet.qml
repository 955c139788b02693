// The settings sheet of a quick option card: its title over the card's rows,
// which come from their own file.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

AdaptiveSheetScaffold {
    id: root

    required property url rowsFile

    Loader {
        width: parent.width
        source: root.rowsFile
    }
}
