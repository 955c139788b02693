// Edits one text: a field with label, hint and suffix, checked as the user
// types once edited; Submit closes with the text when it passes the
// validator; Reset (shown only when the opening text differs from
// `resetValue`) closes with `resetValue` at once.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

CommonDialog {
    id: root

    property string value: ""
    property string suffixText: ""
    property string labelText: ""
    property string hintText: ""
    property var resetValue: undefined
    // A function from the text to an error message, or "" when valid.
    property var validator: null
    // Decided when the dialog opens, not while the user types.
    readonly property bool showReset: root._showReset
    property bool _showReset: false
    property bool _edited: false
    readonly property string error: root._edited && root.validator ? root._check(field.text) : ""

    // The validator's message for a text (empty: valid).
    function _check(text: string): string {
        const validate = root.validator;
        return validate(text);
    }

    function submit() {
        root._edited = true;
        if (root.validator && root._check(field.text).length > 0) {
            return;
        }
        root.finish(field.text);
    }

    focusItem: field

    Component.onCompleted: {
        field.text = root.value;
        root._showReset = root.resetValue !== undefined && root.resetValue !== root.value;
    }

    TextField {
        id: field
        objectName: "inputField"
        width: parent.width
        placeholderText: root.hintText.length > 0 ? root.hintText : root.labelText
        inputMethodHints: Qt.ImhUrlCharactersOnly
        onTextEdited: root._edited = true
        onAccepted: root.submit()
        rightPadding: suffix.implicitWidth + 8
        Text {
            id: suffix
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.suffixText
            font: Typography.bodyMedium
            color: root.colors.onSurfaceVariant
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        visible: root.error.length > 0
        text: root.error
        font: Typography.bodySmall
        color: root.colors.error
        wrapMode: Text.Wrap
    }

    actions: [
        TextButton {
            objectName: "reset"
            visible: root.showReset
            text: Tr.t("reset")
            onClicked: root.finish(root.resetValue)
        },
        TextButton {
            objectName: "submit"
            text: Tr.t("submit")
            onClicked: root.submit()
        }
    ]
}
