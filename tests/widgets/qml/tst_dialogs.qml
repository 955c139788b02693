import QtQuick
import QtQuick.Controls
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 800
    height: 600

    property var results: []

    Component {
        id: optionsDialog
        OptionsDialog {}
    }
    Component {
        id: inputDialog
        InputDialog {}
    }

    // A backdrop of a colour no dialog has.
    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: "#00ff00"
        visible: false
    }
    Component {
        id: tallDialog
        CommonDialog {
            dim: false
            Item {
                width: 10
                height: 200
            }
        }
    }

    // Rows that open the kit's dialogs when tapped.
    ListItem {
        id: inputRow
        y: 400
        width: 300
        title: "Port"
        delegate: InputDelegate {
            title: "Port"
            value: "7890"
            onSubmitted: result => root.results.push(result)
        }
    }
    ListItem {
        id: optionsRow
        y: 480
        width: 300
        title: "Mode"
        delegate: OptionsDelegate {
            title: "Mode"
            options: ["rule", "global", "direct"]
            value: "rule"
            onChosen: result => root.results.push(result)
        }
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function init() {
            root.results = [];
        }

        function openOptions() {
            const dialog = Dialogs.showCommonDialog(root, optionsDialog, {
                title: "Mode", options: ["rule", "global", "direct"], value: "global"
            }, result => root.results.push(result));
            tryCompare(dialog, "opened", true);
            // Its rows are placed (and scrolled to the current one) on the first frame.
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            dialog.contentItem.Window.window.update();
            waitForRendering(dialog.contentItem);
            return dialog;
        }

        function test_theTappedOptionIsTheResult() {
            const dialog = openOptions();
            const row = findChild(dialog.contentItem, "option2");
            verify(row !== null);
            mouseClick(row);
            tryVerify(() => dialog.visible !== true);
            compare(root.results, ["direct"]);
        }

        function test_theSelectedOptionsRowStillChoosesIt() {
            const dialog = openOptions();
            mouseClick(findChild(dialog.contentItem, "option1"));
            tryVerify(() => dialog.visible !== true);
            compare(root.results, ["global"]);
        }

        function test_aBarrierTapChoosesNothing() {
            const dialog = openOptions();
            mouseClick(root, 5, 5);
            tryVerify(() => dialog.visible !== true);
            compare(root.results, []);
        }

        function test_togglingTheSelectedRadioOffChoosesNothing() {
            const dialog = openOptions();
            const radio = findChild(findChild(dialog.contentItem, "option1"), "radio");
            mouseClick(radio);
            tryVerify(() => dialog.visible !== true);
            compare(root.results, []);
        }

        function test_aTappedRowOpensItsDialogAndHearsItsResult() {
            mouseClick(inputRow);
            tryVerify(() => findChild(Overlay.overlay, "submit") !== null);
            const field = findChild(Overlay.overlay, "inputField");
            compare(field.text, "7890");
            field.text = "1080";
            mouseClick(findChild(Overlay.overlay, "submit"));
            tryVerify(() => findChild(Overlay.overlay, "inputField") === null);
            compare(root.results, ["1080"]);

            // The second opening of a kind of dialog works as the first.
            for (const option of ["option2", "option1"]) {
                mouseClick(optionsRow);
                tryVerify(() => findChild(Overlay.overlay, "option0") !== null);
                root.Window.window.update();
                waitForRendering(root);
                mouseClick(findChild(Overlay.overlay, option));
                tryVerify(() => findChild(Overlay.overlay, "option0") === null);
            }
            compare(root.results, ["1080", "direct", "global"]);
        }

        // The whole box is drawn in the dialog's colour, over whatever the
        // window shows behind it, in every scene graph.
        function test_theDialogsBoxIsDrawnWhole() {
            backdrop.visible = true;
            const dialog = Dialogs.showCommonDialog(root, tallDialog, {});
            tryCompare(dialog, "opened", true);
            root.Window.window.update();
            waitForRendering(root);
            const image = grabImage(root);
            const box = dialog.background.mapToItem(root, 0, 0);
            const expected = dialog.background.color;
            for (const fraction of [0.1, 0.5, 0.9]) {
                const pixel = image.pixel(box.x + dialog.background.width / 2, box.y + dialog.background.height * fraction);
                verify(Qt.colorEqual(pixel, expected), `at ${fraction} of the height: ${pixel}, not ${expected}`);
            }
            dialog.close();
            tryVerify(() => dialog.visible !== true);
            backdrop.visible = false;
        }

        function test_resetShowsOnlyWhenTheTextDiffers() {
            const same = Dialogs.showCommonDialog(root, inputDialog, { title: "Port", value: "7890", resetValue: "7890" });
            tryCompare(same, "opened", true);
            compare(same.showReset, false);
            same.close();
            tryVerify(() => same.visible !== true);

            const differs = Dialogs.showCommonDialog(root, inputDialog, { title: "Port", value: "1234", resetValue: "7890" },
                                                     result => root.results.push(result));
            tryCompare(differs, "opened", true);
            compare(differs.showReset, true);
            differs.finish(differs.resetValue);
            compare(root.results, ["7890"]);
        }

        function test_submitChecksTheValidator() {
            const dialog = Dialogs.showCommonDialog(root, inputDialog, {
                title: "Port", value: "abc", validator: text => /^[0-9]+$/.test(text) ? "" : "not a port"
            }, result => root.results.push(result));
            tryCompare(dialog, "opened", true);
            dialog.submit();
            compare(dialog.visible, true);
            compare(dialog.error, "not a port");
            compare(root.results, []);
            dialog.close();
        }
    }
}
