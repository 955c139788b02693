// A field of the account forms: a label, a leading icon, the message under
// it, and for a password an eye button that shows or hides the text.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Column {
    id: root

    required property string label
    required property string icon
    required property string value
    property string error: ""
    // A password field: hidden while `hidden`, with the eye button.
    property bool password: false
    property bool hidden: true
    readonly property alias field: input

    signal edited(string text)
    signal accepted
    signal eyeClicked

    spacing: 4

    TextField {
        id: input
        objectName: root.objectName + "Input"
        width: root.width
        placeholderText: root.label
        text: root.value
        echoMode: root.password && root.hidden ? TextInput.Password : TextInput.Normal
        leftPadding: 44
        rightPadding: root.password ? 44 : 12
        onTextEdited: root.edited(input.text)
        onAccepted: root.accepted()

        KitIcon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            color: Theme.onSurfaceVariant
        }
        RoundButton {
            objectName: root.objectName + "Eye"
            visible: root.password
            flat: true
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            padding: 4
            onClicked: root.eyeClicked()
            contentItem: KitIcon {
                name: root.hidden ? "visibility_off" : "visibility"
                color: Theme.onSurfaceVariant
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: root.objectName + "Error"
        width: root.width
        visible: text.length > 0
        text: root.error
        font: Typography.bodySmall
        color: Theme.error
        wrapMode: Text.Wrap
    }
}
