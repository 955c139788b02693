// The generic question of the store pages over its ChoiceModel: a title, a
// text, further lines, and a button per action (on the error colour for an
// error tone). A button answers its key and closes the dialog; Escape or a
// tap outside close it without an answer.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    required property ChoiceModel model

    objectName: "choiceDialog"
    title: root.model.title

    Text {
        textFormat: Text.PlainText
        width: parent.width
        visible: text !== ""
        text: root.model.text
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: root.colors.onSurface
    }
    Repeater {
        model: root.model.lines

        Text {
            textFormat: Text.PlainText
            required property string modelData

            width: parent.width
            topPadding: 8
            text: modelData
            wrapMode: Text.Wrap
            font: Typography.bodyMedium
            color: root.colors.onSurfaceVariant
        }
    }

    actions: [
        Row {
            spacing: 4

            Repeater {
                model: root.model

                TextButton {
                    required property string key
                    required property string label
                    required property bool isError

                    objectName: "choice_" + key
                    text: label
                    contentColor: isError ? root.colors.error : root.colors.primary
                    onClicked: {
                        root.model.choose(key);
                        root.close();
                    }
                }
            }
        }
    ]
}
