// An editor row with a round check box: while the page is selecting a tap
// toggles the row, otherwise it edits it; the check box always toggles it.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonInputListItem {
    id: root

    property bool isSelecting: false

    signal selected()
    signal edited()

    // A tap at (x, y) of this row: on the check box it toggles the row,
    // elsewhere it is the row's own tap.
    function tapAt(x: real, y: real) {
        const point = checkBox.mapFromItem(root, x, y);
        if (checkBox.contains(point)) {
            root.selected();
        } else {
            root.tapped();
        }
    }

    trailing: CommonCheckBox {
        id: checkBox
        objectName: "check"
        colors: root.colors
        value: root.isSelected
        onToggledTo: root.selected()
    }
    onTapped: {
        if (root.isDecorator) {
            return;
        }
        if (root.isSelecting) {
            root.selected();
        } else {
            root.edited();
        }
    }
}
