// The dialogs: an input dialog (open) over a page with buttons for the
// options dialog and the confirm question.

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Item {
    id: root

    Component { id: inputDialog; InputDialog {} }
    Component { id: optionsDialog; OptionsDialog {} }

    Column {
        x: 16
        y: 16
        spacing: 8
        Button {
            text: "Options dialog"
            onClicked: Dialogs.showCommonDialog(root, optionsDialog, {
                title: "Outbound mode", options: ["rule", "global", "direct"], value: "global"
            })
        }
        Button {
            text: "Confirm question"
            onClicked: Dialogs.showMessage(root, "Reset", "The current page has changes. Are you sure you want to reset?")
        }
    }

    Component.onCompleted: Dialogs.showCommonDialog(root, inputDialog, {
        title: "Mixed port", value: "1234", resetValue: "7890", suffixText: "port",
        validator: text => /^[0-9]+$/.test(text) ? "" : "Not a port"
    })
}
