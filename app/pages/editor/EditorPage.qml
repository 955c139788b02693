// The code editor page: a title (at most 20 characters), the text with
// highlighting, line numbers and fold markers, find, undo and redo, import
// from an address or a file (one undo step), and Save while the title or
// the text differ from what the page opened with (always, for a new text).
// Enter keeps the line's indentation. The paper and the code's colours
// follow the theme's mode. Leaving asks the pop handler, which decides
// through the callback it is given.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import Qel
import Qel.Widgets as W

W.CommonScaffold {
    id: root

    property string content: ""
    property var languages: ["javaScript"]
    // A text not stored yet: it can be saved as it opened.
    property bool isNew: false
    // onSave (page, title, text): the caller saves and may close the page.
    property var saveHandler: null
    // onPop (page, title, text, decide): decide(true) closes the page.
    property var popHandler: null
    readonly property string currentTitle: titleField.text
    readonly property alias currentText: area.text
    // The whole text is compared only while the lengths agree, so a
    // keystroke in a long text does not copy it out.
    readonly property bool canSave: root.isNew || titleField.text !== root.title
                                    || area.length !== root.content.length || area.text !== root.content
    readonly property alias textArea: area
    readonly property alias finder: textFinder
    readonly property alias findPanel: findBar
    readonly property alias gutter: lineGutter

    function requestPop(): bool {
        const handler = root.popHandler;
        if (handler === null) {
            return true;
        }
        handler(root, titleField.text, area.text, leave => {
            if (leave) {
                W.KitRules.navigatorOf(root).popItem(root, undefined);
            }
        });
        return false;
    }

    function save() {
        const handler = root.saveHandler;
        if (root.canSave && handler !== null) {
            handler(root, titleField.text, area.text);
        }
    }

    // Replaces the whole text as one undoable edit.
    function replaceText(text: string) {
        imports.replaceText(area.textDocument, text);
    }

    // The blanks that start the line holding `position`, up to it.
    function lineIndent(position: int): string {
        let start = position;
        while (start > 0) {
            const from = Math.max(0, start - 256);
            const newline = area.getText(from, start).lastIndexOf("\n");
            if (newline >= 0) {
                start = from + newline + 1;
                break;
            }
            start = from;
        }
        return /^[ \t]*/.exec(area.getText(start, position))[0];
    }

    // A line break that keeps the current line's indentation.
    function newLine() {
        const indent = root.lineIndent(area.selectionStart);
        if (area.selectionEnd > area.selectionStart) {
            area.remove(area.selectionStart, area.selectionEnd);
        }
        area.insert(area.cursorPosition, "\n" + indent);
    }

    function openFind() {
        findBar.open = true;
        findBar.queryField.forceActiveFocus();
    }

    function showContextMenu(x: real, y: real) {
        contextMenu.entries = ContextMenuControllerImpl.entries(area.selectionStart, area.selectionEnd, area.length);
        contextMenu.popup(area, x, y);
    }

    function runContextEntry(entry: string) {
        switch (entry) {
        case "copy":
            area.copy();
            break;
        case "paste":
            area.paste();
            break;
        case "cut":
            area.cut();
            break;
        default:
            area.selectAll();
        }
    }

    function askImportUrl() {
        W.Dialogs.showCommonDialog(root, urlDialog, {
            title: W.Tr.t("import"),
            labelText: W.Tr.t("url"),
            validator: text => imports.urlError(text),
        }, url => {
            if (url !== undefined) {
                imports.importUrl(url);
            }
        });
    }

    actions: [
        RoundButton {
            objectName: "save"
            flat: true
            enabled: root.canSave
            contentItem: W.KitIcon {
                name: "save"
                color: W.Theme.onSurfaceVariant
                opacity: root.canSave ? 1 : 0.38
            }
            onClicked: root.save()
        },
        RoundButton {
            objectName: "more"
            flat: true
            contentItem: W.KitIcon {
                name: "more_vert"
                color: W.Theme.onSurfaceVariant
            }
            onClicked: moreMenu.popup()
        }
    ]

    // The title field stands over the bar's own title, between the back
    // button and the actions.
    TextField {
        id: titleField
        objectName: "titleField"
        parent: root
        x: root.canGoBack ? 56 : 16
        y: 4
        z: 1
        width: root.width - x - 112
        height: 48
        maximumLength: 20
        placeholderText: W.Tr.t("unnamed")
        placeholderTextColor: W.Theme.onSurfaceVariant
        color: W.Theme.onSurface
        font: W.Typography.titleLarge
        background: Rectangle {
            color: W.Theme.surface
        }
        Component.onCompleted: text = root.title
    }

    EditorImports {
        id: imports
        onImported: text => root.replaceText(text)
        onFailed: message => Controller.showNotice(message)
    }

    TextFinder {
        id: textFinder
        textDocument: area.textDocument
        onResultChanged: {
            if (textFinder.current >= 0 && findBar.open) {
                area.select(textFinder.matchStart, textFinder.matchEnd);
            }
        }
    }

    CodeHighlighter {
        id: highlighter
        textDocument: area.textDocument
        dark: W.Theme.isDark
        language: root.languages.length > 0 ? root.languages[0] : "javaScript"
    }

    Component {
        id: urlDialog
        W.InputDialog {}
    }

    Menu {
        id: moreMenu
        objectName: "moreMenu"

        MenuItem {
            objectName: "searchEntry"
            text: W.Tr.t("search")
            onTriggered: root.openFind()
        }
        MenuItem {
            objectName: "undoEntry"
            text: W.Tr.t("undo")
            enabled: area.canUndo
            onTriggered: area.undo()
        }
        MenuItem {
            objectName: "redoEntry"
            text: W.Tr.t("redo")
            enabled: area.canRedo
            onTriggered: area.redo()
        }
        Menu {
            title: W.Tr.t("externalFetch")

            MenuItem {
                objectName: "importUrlEntry"
                text: W.Tr.t("importUrl")
                onTriggered: root.askImportUrl()
            }
            MenuItem {
                objectName: "importFileEntry"
                text: W.Tr.t("importFile")
                onTriggered: imports.importFile()
            }
        }
    }

    Menu {
        id: contextMenu
        objectName: "contextMenu"

        property var entries: []

        Instantiator {
            model: contextMenu.entries
            delegate: MenuItem {
                required property string modelData
                objectName: "context_" + modelData
                text: W.Tr.t(modelData)
                onTriggered: root.runContextEntry(modelData)
            }
            onObjectAdded: (index, object) => contextMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => contextMenu.removeItem(object)
        }
    }

    // The code's paper, in the theme's mode.
    Rectangle {
        objectName: "paper"
        anchors.fill: parent
        anchors.topMargin: findBar.preferredHeight
        color: highlighter.paperColor
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FindPanel {
            id: findBar
            Layout.fillWidth: true
            Layout.preferredHeight: findBar.preferredHeight
            finder: textFinder
            isMobileView: AppState.isMobileView
            onCloseRequested: findBar.open = false
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            LineGutter {
                id: lineGutter
                objectName: "gutter"
                Layout.fillHeight: true
                Layout.preferredWidth: lineGutter.neededWidth
                textDocument: area.textDocument
                contentY: flick.contentY
                textTop: area.topPadding
                font: area.font
                color: highlighter.gutterColor
            }
            Flickable {
                id: flick

                // Scrolls just enough to show a rectangle of the text (the
                // cursor while typing or moving, a match of find).
                function ensureVisible(r: rect) {
                    if (flick.contentX >= r.x) {
                        flick.contentX = r.x;
                    } else if (flick.contentX + flick.width <= r.x + r.width) {
                        flick.contentX = r.x + r.width - flick.width;
                    }
                    if (flick.contentY >= r.y) {
                        flick.contentY = r.y;
                    } else if (flick.contentY + flick.height <= r.y + r.height) {
                        flick.contentY = r.y + r.height - flick.height;
                    }
                }

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // Long lines scroll sideways.
                contentWidth: Math.max(flick.width, area.implicitWidth)
                contentHeight: area.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                ScrollBar.horizontal: ScrollBar {}

                TextArea {
                    id: area
                    objectName: "codeArea"
                    // Any change of the area's width lays out the whole text
                    // again, so it does not follow the view: it covers the
                    // screen's width and grows in steps past the widest line.
                    width: Math.ceil(Math.max(area.implicitWidth, Screen.width) / 512) * 512
                    height: Math.max(flick.height, area.implicitHeight)
                    onCursorRectangleChanged: flick.ensureVisible(area.cursorRectangle)
                    rightPadding: 16
                    leftPadding: 4
                    wrapMode: TextEdit.NoWrap
                    textFormat: TextEdit.PlainText
                    selectByMouse: true
                    persistentSelection: true
                    font.family: W.Typography.monoFamily
                    font.pointSize: W.Typography.bodyLarge.pointSize
                    background: null
                    color: highlighter.plainColor
                    Component.onCompleted: {
                        area.text = root.content;
                        area.cursorPosition = 0;
                    }
                    Keys.onPressed: event => {
                        if (event.matches(StandardKey.Find)) {
                            root.openFind();
                            event.accepted = true;
                        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                   && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier) {
                            root.newLine();
                            event.accepted = true;
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: point => root.showContextMenu(point.position.x, point.position.y)
                    }
                }
            }
        }
    }
}
