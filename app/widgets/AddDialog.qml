// Adds or edits one entry: a value field, or a key and a value field, each
// checked by its own validator and then for being empty; Confirm closes with
// the value, or with [key, value].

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

        TextField {
            id: keyField
            objectName: "keyField"
            visible: root.hasKey
            width: parent.width
            placeholderText: root.keyLabel
            onTextEdited: root._edited = true
        }
        Text {
            textFormat: Text.PlainText
            visible: root.keyError.length > 0
            text: root.keyError
            font: Typography.bodySmall
            color: root.colors.error
        }
        TextField {
            id: valueField
            objectName: "valueField"
            width: parent.width
            placeholderText: root.valueLabel
            onTextEdited: root._edited = true
            onAccepted: root.submit()
        }
        Text {
            textFormat: Text.PlainText
            visible: root.valueError.length > 0
            text: root.valueError
            font: Typography.bodySmall
            color: root.colors.error
        }
    }

    actions: [
        Button {
            objectName: "confirm"
            flat: true
            text: Tr.t("confirm")
            onClicked: root.submit()
        }
    ]
}
