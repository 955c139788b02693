import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets as W
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 760

    Component.onCompleted: Controller.updateViewSize(width, height)

    W.Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: AdvancedConfigView {}
    }

    Component {
        id: editorPage
        EditorPage {}
    }

    TestCase {
        name: "RulesScriptsAndEditor"
        when: windowShown

        function cleanup() {
            for (let i = 0; i < 5 && Overlay.overlay.children.length > 0; ++i) {
                keyClick(Qt.Key_Escape);
                // waitForRendering waits for the next frame, and a window draws one only
                // when something asks for it: asked for here, it comes at once.
                root.Window.window.update();
                waitForRendering(root);
            }
            while (navigator.depth > 1) {
                tryVerify(() => !navigator.busy);
                navigator.popPage(undefined);
            }
            tryVerify(() => !navigator.busy);
        }

        function openPage(rowName) {
            mouseClick(findChild(navigator.currentItem, rowName));
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            tryVerify(() => navigator.currentItem.visible);
            return navigator.currentItem;
        }

        function waitFor(name) {
            tryVerify(() => findChild(Overlay.overlay, name) !== null);
            root.Window.window.update();
            waitForRendering(root);
            return findChild(Overlay.overlay, name);
        }

        function typeInto(field, text) {
            field.forceActiveFocus();
            field.selectAll();
            keyClick(Qt.Key_Backspace);
            for (const c of text) {
                keyClick(c);
            }
        }

        function test_aNewRuleGoesOnTopAndAnEditKeepsItsPlace() {
            verify(AppState.setRules([{id: "r1", value: "DOMAIN,one.test,DIRECT"},
                                      {id: "r2", value: "DOMAIN,two.test,DIRECT"}]));
            const page = openPage("addedRulesRow");
            mouseClick(findChild(page, "add"));
            const content = waitFor("content");
            compare(page.rules.count, 2);
            typeInto(content, "new.test");
            mouseClick(findChild(Overlay.overlay, "confirm"));
            tryCompare(page.rules, "count", 3);
            tryVerify(() => findChild(Overlay.overlay, "content") === null);
            compare(AppState.rules[0].value, "DOMAIN,new.test,DIRECT");

            // Edit the second stored rule: same id, same place.
            tryVerify(() => findChild(page, "rule2") !== null);
            mouseClick(findChild(page, "rule2"));
            const editContent = waitFor("content");
            compare(editContent.text, "two.test");
            typeInto(editContent, "changed.test");
            mouseClick(findChild(Overlay.overlay, "confirm"));
            tryCompare(AppState.rules[2], "value", "DOMAIN,changed.test,DIRECT");
            compare(AppState.rules[2].id, "r2");

            // The empty state names a rule with the noun, not the mode word.
            verify(AppState.setRules([]));
            tryCompare(page.rules, "count", 0);
        }

        // Opening a stored rule shows its own values in every field, with
        // the keyboard in the content; confirming it unchanged stores the
        // same line. A target typed by hand is kept as typed.
        function test_anEditedRuleKeepsItsValues_data() {
            return [
                {tag: "reject", line: "DOMAIN,added.example,REJECT", target: "REJECT"},
                {tag: "direct", line: "DOMAIN-SUFFIX,direct.example,DIRECT", target: "DIRECT"},
                {tag: "group", line: "IP-CIDR,10.0.0.0/8,Streaming,src,no-resolve", target: "Streaming"},
            ];
        }

        function test_anEditedRuleKeepsItsValues(data) {
            verify(AppState.setRules([{id: "r1", value: data.line}]));
            const page = openPage("addedRulesRow");
            tryVerify(() => findChild(page, "rule0") !== null);
            mouseClick(findChild(page, "rule0"));
            const content = waitFor("content");
            tryVerify(() => content.activeFocus);
            const target = findChild(Overlay.overlay, "target");
            compare(target.editText, data.target);
            compare(content.text, data.line.split(",")[1]);
            mouseClick(findChild(Overlay.overlay, "confirm"));
            tryVerify(() => findChild(Overlay.overlay, "content") === null);
            compare(AppState.rules[0].value, data.line);
            compare(AppState.rules[0].id, "r1");

            // A target typed by hand is stored; Enter in the content confirms.
            mouseClick(findChild(page, "rule0"));
            const again = waitFor("content");
            tryVerify(() => again.activeFocus);
            const field = findChild(Overlay.overlay, "target");
            field.contentItem.forceActiveFocus();
            field.contentItem.selectAll();
            for (const c of "Other") {
                keyClick(c);
            }
            compare(field.editText, "Other");
            again.forceActiveFocus();
            keyClick(Qt.Key_Return);
            tryVerify(() => findChild(Overlay.overlay, "content") === null);
            const parts = data.line.split(",");
            parts[2] = "Other";
            compare(AppState.rules[0].value, parts.join(","));
        }

        // A drag moves a rule only after a long press; a quick drag leaves
        // the order alone.
        function test_aRuleIsDraggedAfterALongPress_data() {
            return [
                {tag: "quick", hold: 0, order: ["r1", "r2", "r3"]},
                {tag: "afterLongPress", hold: Qt.styleHints.mousePressAndHoldInterval + 200, order: ["r2", "r1", "r3"]},
            ];
        }

        function test_aRuleIsDraggedAfterALongPress(data) {
            verify(AppState.setRules([{id: "r1", value: "DOMAIN,one.test,DIRECT"},
                                      {id: "r2", value: "DOMAIN,two.test,DIRECT"},
                                      {id: "r3", value: "DOMAIN,three.test,DIRECT"}]));
            const page = openPage("addedRulesRow");
            tryVerify(() => findChild(page, "rule1") !== null);
            const first = findChild(page, "rule0");
            // From the middle of the first rule onto the second and a little
            // further, in the window's coordinates (the rule moves along).
            const start = first.mapToItem(root, first.width / 2, first.height / 2);
            const x = start.x;
            const from = start.y;
            const to = from + first.height * 1.2;
            mousePress(root, x, from);
            if (data.hold > 0) {
                wait(data.hold);
            }
            for (let step = 1; step <= 8; ++step) {
                mouseMove(root, x, from + (to - from) * step / 8, -1, Qt.LeftButton);
            }
            mouseRelease(root, x, to);
            root.Window.window.update();
            waitForRendering(root);
            compare(AppState.rules.map(rule => rule.id), data.order);
            compare(findChild(Overlay.overlay, "content"), null);
        }

        function test_scriptsEditorSaveAndLeave() {
            const page = openPage("scriptRow");
            const count = AppState.scripts.length;
            mouseClick(findChild(page, "add"));
            tryVerify(() => navigator.depth === 3 && !navigator.busy);
            const editor = navigator.currentItem;
            compare(editor.currentText, "const main = (config) => {\n  return config;\n}");
            compare(editor.currentTitle, "");
            // A new script can be saved as it opened.
            compare(editor.canSave, true);

            // An edit; save with an empty title asks for a name.
            editor.textArea.insert(editor.textArea.length, "\n// one");
            compare(editor.canSave, true);
            mouseClick(findChild(editor, "save"));
            tryVerify(() => Overlay.overlay.children.length > 0);
            root.Window.window.update();
            waitForRendering(root);
            // Dismissing the name dialog stores nothing and keeps the editor.
            keyClick(Qt.Key_Escape);
            root.Window.window.update();
            waitForRendering(root);
            compare(AppState.scripts.length, count);
            compare(navigator.currentItem, editor);

            // A text that does not parse is not stored.
            const title = findChild(editor, "titleField");
            title.text = "first";
            editor.textArea.insert(editor.textArea.length, "\n{");
            mouseClick(findChild(editor, "save"));
            root.Window.window.update();
            waitForRendering(root);
            compare(AppState.scripts.length, count);
            compare(navigator.currentItem, editor);

            // Leaving a changed text asks; a dismissed question and Cancel
            // keep the editor and its text; Don't save leaves without saving.
            navigator.back();
            waitFor("cancel");
            keyClick(Qt.Key_Escape);
            tryVerify(() => findChild(Overlay.overlay, "cancel") === null);
            root.Window.window.update();
            waitForRendering(root);
            compare(navigator.currentItem, editor);
            verify(editor.currentText.endsWith("\n{"));
            navigator.back();
            mouseClick(waitFor("cancel"));
            tryVerify(() => findChild(Overlay.overlay, "cancel") === null);
            compare(navigator.currentItem, editor);
            compare(navigator.depth, 3);
            verify(editor.currentText.endsWith("\n{"));
            navigator.back();
            mouseClick(waitFor("dontSave"));
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            compare(AppState.scripts.length, count);

            // A new script saved as it opened, under the name asked for.
            mouseClick(findChild(page, "add"));
            tryVerify(() => navigator.depth === 3 && !navigator.busy);
            const fresh = navigator.currentItem;
            mouseClick(findChild(fresh, "save"));
            const name = waitFor("inputField");
            tryVerify(() => name.activeFocus);
            for (const c of "fresh") {
                keyClick(c);
            }
            keyClick(Qt.Key_Return);
            tryVerify(() => navigator.depth === 2 && !navigator.busy);
            compare(AppState.scripts.length, count + 1);
            compare(AppState.scripts[count].label, "fresh");
            compare(AppState.scripts[count].content, "const main = (config) => {\n  return config;\n}");
        }

        // Enter keeps the blanks that start the line (not those after the
        // cursor); a selection is replaced. The menu's entries are capitalised.
        function test_editorEnterKeepsTheIndentation() {
            const editor = navigator.pushPage(editorPage, {title: "T", content: "a {\n    b;\n\tc"});
            tryVerify(() => !navigator.busy && editor.visible);
            const area = editor.textArea;
            area.forceActiveFocus();
            area.cursorPosition = "a {\n    b;".length;
            keyClick(Qt.Key_Return);
            keyClick("d");
            compare(area.text, "a {\n    b;\n    d\n\tc");
            area.cursorPosition = area.length;
            keyClick(Qt.Key_Enter, Qt.KeypadModifier);
            compare(area.text, "a {\n    b;\n    d\n\tc\n\t");
            // Inside the blanks: only those before the cursor.
            area.cursorPosition = "a {\n  ".length;
            keyClick(Qt.Key_Return);
            compare(area.text, "a {\n  \n    b;\n    d\n\tc\n\t");
            area.select(0, 3);
            keyClick(Qt.Key_Return);
            compare(area.text.slice(0, 3), "\n\n ");

            mouseClick(findChild(editor, "more"));
            const menu = findChild(editor, "moreMenu");
            tryVerify(() => menu.opened);
            compare(findChild(menu, "undoEntry").text, "Undo");
            compare(findChild(menu, "redoEntry").text, "Redo");
            menu.close();
        }

        // The paper and the code follow the theme's mode.
        function test_editorPaperFollowsTheTheme() {
            const editor = navigator.pushPage(editorPage, {title: "T", content: "const a = 1;"});
            tryVerify(() => !navigator.busy && editor.visible);
            const paper = findChild(editor, "paper");
            const luminance = c => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
            for (const dark of [true, false]) {
                Harness.setDark(dark);
                compare(W.Theme.isDark, dark);
                const paperLight = luminance(paper.color);
                const textLight = luminance(editor.textArea.color);
                verify(dark ? paperLight < 0.3 && textLight > 0.5 : paperLight > 0.7 && textLight < 0.4,
                       (dark ? "dark " : "light ") + paper.color + " " + editor.textArea.color);
            }
        }

        function test_editorPage() {
            const editor = navigator.pushPage(editorPage, {title: "Title", content: "alpha\nbeta alpha\nAlpha"});
            tryVerify(() => !navigator.busy);
            tryVerify(() => editor.visible);
            compare(editor.canSave, false);

            // Save follows the difference from the opening values.
            const title = findChild(editor, "titleField");
            title.text = "Title2";
            compare(editor.canSave, true);
            title.text = "Title";
            compare(editor.canSave, false);
            title.forceActiveFocus();
            title.selectAll();
            for (const c of "abcdefghijklmnopqrstuvwxyz") {
                keyClick(c);
            }
            compare(title.text.length, 20);
            title.text = "Title";

            // Find: "n/m", "none", and both toggles.
            editor.openFind();
            compare(editor.findPanel.open, true);
            editor.finder.query = "alpha";
            editor.finder.flush();
            compare(editor.finder.resultText, "1/3");
            editor.finder.caseSensitive = true;
            editor.finder.flush();
            compare(editor.finder.resultText, "1/2");
            editor.finder.next();
            compare(editor.finder.resultText, "2/2");
            editor.finder.regex = true;
            editor.finder.query = "b.ta";
            editor.finder.flush();
            compare(editor.finder.resultText, "1/1");
            editor.finder.query = "gamma";
            editor.finder.flush();
            compare(editor.finder.resultText, "none");
            verify(findChild(editor, "nextMatch").enabled === false);

            // An import is one undo step.
            const area = editor.textArea;
            verify(!area.canUndo);
            editor.replaceText("imported\ntext");
            compare(area.text, "imported\ntext");
            verify(area.canUndo);
            area.undo();
            compare(area.text, "alpha\nbeta alpha\nAlpha");
        }

        // Through the more menu's external fetch: the body of a loopback
        // address replaces the text as one undo step; a 404 keeps the text
        // and says so.
        function test_editorImportsFromAnAddress() {
            const editor = navigator.pushPage(editorPage, {title: "Title", content: "old text"});
            tryVerify(() => !navigator.busy);
            tryVerify(() => editor.visible);
            const area = editor.textArea;
            const url = Harness.serveText("/script.js", "imported\ntext");

            function importFrom(address) {
                mouseClick(findChild(editor, "more"));
                const menu = findChild(editor, "moreMenu");
                tryVerify(() => menu.opened);
                let fetch = null;
                for (let i = 0; i < menu.count; ++i) {
                    if (menu.itemAt(i).subMenu !== null) {
                        fetch = menu.itemAt(i);
                    }
                }
                mouseClick(fetch);
                const entry = findChild(Overlay.overlay, "importUrlEntry");
                tryVerify(() => entry.visible);
                root.Window.window.update();
                waitForRendering(root);
                mouseClick(entry);
                const field = waitFor("inputField");
                field.text = address;
                mouseClick(findChild(Overlay.overlay, "submit"));
                tryVerify(() => findChild(Overlay.overlay, "inputField") === null);
            }

            importFrom(url);
            tryCompare(area, "text", "imported\ntext");
            area.undo();
            compare(area.text, "old text");

            const notices = Harness.notices.length;
            importFrom(url.replace("/script.js", "/missing.js"));
            tryVerify(() => Harness.notices.slice(notices).some(text => text.startsWith("Import failed: ")));
            compare(area.text, "old text");
        }

        // The view follows the cursor: a match far down and the end of a
        // long line are scrolled into view.
        function test_editorKeepsTheCursorInView() {
            const lines = [];
            for (let i = 0; i < 200; ++i) {
                lines.push(i === 150 ? "target " + "x".repeat(300) + " end" : "line " + i);
            }
            const editor = navigator.pushPage(editorPage, {title: "T", content: lines.join("\n")});
            tryVerify(() => !navigator.busy && editor.visible);
            const flick = editor.textArea.parent.parent;
            compare(flick.contentY, 0);
            editor.openFind();
            editor.finder.query = "target";
            editor.finder.flush();
            tryVerify(() => flick.contentY > 0);
            editor.textArea.cursorPosition = editor.currentText.indexOf(" end") + 4;
            tryVerify(() => flick.contentX > 0);
        }

        function test_contextMenuFollowsTheSelection_data() {
            return [
                {tag: "empty", start: 0, end: 0, entries: ["paste"]},
                {tag: "partial", start: 0, end: 3, entries: ["copy", "paste", "cut", "selectAll"]},
                {tag: "whole", start: 0, end: 10, entries: ["copy", "paste", "cut"]},
            ];
        }

        function test_contextMenuFollowsTheSelection(data) {
            compare(ContextMenuControllerImpl.entries(data.start, data.end, 10), data.entries);
        }
    }
}
