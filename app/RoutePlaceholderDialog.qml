// The dialog of a name whose view has not landed yet, titled with the name;
// its button, Escape and a tap outside close it.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    required property string dialogName

    objectName: "routePlaceholderDialog"
    title: root.dialogName

    actions: [
        TextButton {
            objectName: "closeButton"
            text: Tr.t("ok")
            onClicked: root.close()
        }
    ]
}
