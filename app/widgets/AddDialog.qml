// Adds or edits one entry: a value field, or a key and a value field, each
// under its label and checked by its own validator and then for being
// empty; Confirm (or Enter in a field) closes with the value, or with
// [key, value]. The first field has the keyboard when the dialog opens.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

CommonDialog {
    id: root

    property bool hasKey: false
    property string keyLabel: ""
    property string keyValue: ""
    property var keyValidator: null
    property string valueLabel: ""
    property string valueValue: ""
    property var valueValidator: null
    property bool _edited: false

    focusItem: root.hasKey ? keyField : valueField

    readonly property string keyError: root._edited && root.hasKey ? root._check(keyField.text, root.keyValidator, "key") : ""
    readonly property string valueError: root._edited ? root._check(valueField.text, root.valueValidator, "value") : ""

    function _check(text, validator, name) {
        const own = validator ? validator(text) : "";
        if (own.length > 0) {
            return own;
        }
        return text.length === 0 ? Tr.t("emptyTip", [Tr.t(name)]) : "";
    }

    function submit() {
        root._edited = true;
        if (root.keyError.length > 0 || root.valueError.length > 0) {
            return;
        }
        root.finish(root.hasKey ? [keyField.text, valueField.text] : valueField.text);
    }

    Component.onCompleted: {
        keyField.text = root.keyValue;
        valueField.text = root.valueValue;
    }

    Column {
        width: parent.width
        spacing: 16

        FormField {
            visible: root.hasKey
            width: parent.width
            label: root.keyLabel
            error: root.keyError

            TextField {
                id: keyField
                objectName: "keyField"
                width: parent.width
                Accessible.name: root.keyLabel
                onTextEdited: root._edited = true
                onAccepted: root.submit()
            }
        }
        FormField {
            width: parent.width
            label: root.valueLabel
            error: root.valueError

            TextField {
                id: valueField
                objectName: "valueField"
                width: parent.width
                Accessible.name: root.valueLabel
                onTextEdited: root._edited = true
                onAccepted: root.submit()
            }
        }
    }

    actions: [
        TextButton {
            objectName: "confirm"
            text: Tr.t("confirm")
            onClicked: root.submit()
        }
    ]
}
