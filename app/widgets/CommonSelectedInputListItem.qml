// An editor row with a round check box: while the page is selecting a tap
// toggles the row, otherwise it edits it.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonInputListItem {
    id: root

    property bool isSelecting: false

    signal selected()
    signal edited()

    trailing: Component {
        CommonCheckBox {
            colors: root.colors
            value: root.isSelected
            onToggledTo: root.selected()
        }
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
