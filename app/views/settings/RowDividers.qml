// Hairlines between neighbouring rows of a settings column: a line where a
// row follows a row, none after a header, a spacer or the last row. Stands
// in the column (or beside it at the same place) and draws over it.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Item {
    id: root

    required property Item column
    // The tops of the rows that follow a row, in the column's coordinates.
    readonly property var lines: {
        const tops = [];
        let previousIsRow = false;
        const children = root.column.children;
        for (let i = 0; i < children.length; ++i) {
            const child = children[i];
            if (!child.visible || child.height <= 0) {
                continue;
            }
            const isRow = child instanceof ListItem || child.settingRow === true;
            if (isRow && previousIsRow) {
                tops.push(child.y);
            }
            previousIsRow = isRow;
        }
        return tops;
    }

    objectName: "rowDividers"
    z: 1

    Repeater {
        model: root.lines
        delegate: Rectangle {
            required property real modelData
            y: modelData - root.y
            width: root.column.width
            height: 1
            color: Theme.outlineVariant
        }
    }
}
