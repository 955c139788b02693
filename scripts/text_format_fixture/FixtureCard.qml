// What the text format check must report: each line with the mark declares
// a text item that leaves its format to Qt, and no other line is found.
// `check_text_format.py --self-test` reads this folder; it is part of no
// module.
import QtQuick
import QtQuick.Controls as Controls

Rectangle {
    id: root

    property string panelText: "<img src=\"http://t.example/p.png\">"
    // A text item named in a string or a comment is no item: Text { }
    property string source: "Text { text: root.panelText }"

    Text { // reported
        text: root.panelText
    }
    Text {
        id: plain
        textFormat: Text.PlainText
        text: root.panelText
    }
    Text { text: root.panelText; textFormat: Text.PlainText }
    Text { text: root.panelText } // reported
    Controls.Label { // reported
        text: root.panelText
        // Set on a child only, not on the label itself.
        Text {
            textFormat: Text.PlainText
        }
    }
    Label { // reported
        textFormat: Text.AutoText
    }
    TextEdit { // reported
        onTextChanged: {
            const textFormat = 1;
        }
    }
    TextArea {
        textFormat: TextEdit.PlainText
    }
    Repeater {
        model: 2
        delegate: Text { // reported
            required property int index
            text: root.panelText + index
        }
    }
    FixtureText {
        text: root.panelText
    }
    FixtureLooseText {
        text: root.panelText
    }
    // Markup built here from escaped parts: its format is set on purpose.
    Text {
        textFormat: Text.StyledText
        text: "<b>" + root.panelText.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</b>"
    }
    function textOf(item) {
        return { textFormat: item.textFormat, text: item.text };
    }
}
