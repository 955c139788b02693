// The port dialog: the mixed port and, expanded, the four optional ports.
// Each field is checked as typed; Submit checks all five (a hidden field
// that fails expands the dialog) and writes them in one update; Reset asks,
// then writes 7890 and four zeros.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    readonly property PortSettings ports: settings

    function submit() {
        if (settings.submit()) {
            root.finish(true);
        }
    }

    function askReset() {
        Dialogs.showMessage(root.contentItem, Tr.t("tip"), Tr.t("resetTip"), () => {
            settings.reset();
            root.finish(true);
        });
    }

    title: Tr.t("port")

    PortSettings {
        id: settings
    }

    Column {
        width: parent.width
        spacing: 24
        clip: true

        Repeater {
            model: 5
            delegate: FormField {
                id: field

                required property int index

                width: parent.width
                visible: field.index === 0 || settings.isMore
                label: settings.labels[field.index]
                error: settings.errors[field.index]

                TextField {
                    id: portField
                    objectName: "portField" + field.index
                    width: parent.width
                    text: settings.texts[field.index]
                    inputMethodHints: Qt.ImhDigitsOnly
                    onTextEdited: settings.setText(field.index, text)
                    onAccepted: root.submit()
                }

                Component.onCompleted: {
                    if (field.index === 0) {
                        root.focusItem = portField;
                    }
                }
            }
        }
    }

    actions: [
        RoundButton {
            objectName: "more"
            flat: true
            padding: 4
            contentItem: CommonExpandIcon {
                expand: settings.isMore
            }
            onClicked: settings.isMore = !settings.isMore
        },
        TextButton {
            objectName: "reset"
            text: Tr.t("reset")
            onClicked: root.askReset()
        },
        TextButton {
            objectName: "submit"
            text: Tr.t("submit")
            onClicked: root.submit()
        }
    ]
}
