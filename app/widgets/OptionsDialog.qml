// Chooses one of `options` with radio rows; the tapped option closes the
// dialog with it. Toggling the selected radio off closes it with nothing.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonDialog {
    id: root

    property var options: []
    property var value
    property var textBuilder: option => String(option)

    function _text(option: var): string {
        const build = root.textBuilder;
        return build(option);
    }

    leftPadding: 8
    rightPadding: 8
    topPadding: 16
    bottomPadding: 16

    Repeater {
        model: root.options
        delegate: ListItem {
            id: row
            required property var modelData
            required property int index
            objectName: "option" + index
            width: root.availableWidth
            colors: root.colors
            title: root._text(row.modelData)
            leftPadding: 12
            rightPadding: 16
            horizontalTitleGap: 8
            delegate: RadioDelegate {
                value: row.modelData
                groupValue: root.value
                onTapped: root.finish(row.modelData)
                onToggledOff: root.close()
            }
        }
    }
}
