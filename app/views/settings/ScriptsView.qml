// The override scripts: one selectable row per script; Add or Edit opens
// the code editor, whose save asks for a name when the title is empty and
// stores nothing for a taken name or a text that does not parse. Leaving a
// changed script asks whether to save: only Don't save leaves without
// saving; Cancel or a dismissed question keeps the editor and its text.
// A new script can be saved as it opened.
// The code editor shares its name with the kit's list editor, so the kit is
// imported under a name here.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets as W

W.BaseScaffold {
    id: root

    readonly property ScriptsController scripts: controller

    function requestPop(): bool {
        if (controller.selectedId.length > 0) {
            controller.clearSelection();
            return false;
        }
        return true;
    }

    function openEditor(id: string) {
        const inputs = controller.editorInputs(id);
        const navigator = W.KitRules.navigatorOf(root);
        if (navigator === null) {
            return;
        }
        navigator.pushPage(editorPage, {
            title: inputs.title,
            content: inputs.content,
            isNew: inputs.scriptId.length === 0,
            languages: ["javaScript"],
            saveHandler: (page, title, text) => root.save(page, title, text, inputs.scriptId),
            popHandler: (page, title, text, decide) => root.leave(page, title, text, inputs, decide),
        });
    }

    function save(page: Item, title: string, text: string, scriptId: string) {
        switch (controller.save(title, text, scriptId)) {
        case ScriptsController.Saved:
            (W.KitRules.navigatorOf(root) as W.Navigator).popItem(page, undefined);
            break;
        case ScriptsController.NeedsName:
            W.Dialogs.showCommonDialog(page, nameDialog, {
                title: W.Tr.t("save"),
                value: "",
                hintText: W.Tr.t("pleaseEnterScriptName"),
                validator: name => controller.nameError(name, scriptId),
            }, name => {
                if (name !== undefined && name.length > 0) {
                    root.save(page, name, text, scriptId);
                }
            });
            break;
        default:
            Controller.showNotice(controller.message);
        }
    }

    function leave(page: Item, title: string, text: string, inputs: var, decide: var) {
        if (!controller.asksOnLeave(text, inputs.content)) {
            decide(true);
            return;
        }
        W.Dialogs.showCommonDialog(page, saveChangesDialog, {}, confirmed => {
            if (confirmed) {
                root.save(page, title, text, inputs.scriptId);
            } else {
                decide(true);
            }
        });
    }

    function askDelete(id: string) {
        W.Dialogs.showMessage(root, W.Tr.t("tip"), W.Tr.t("deleteTip", [W.Tr.t("script")]), () => controller.deleteScript(id));
    }

    title: W.Tr.t("script")
    actions: [
        RoundButton {
            objectName: "delete"
            visible: controller.selectedId.length > 0
            flat: true
            padding: 4
            contentItem: W.KitIcon {
                name: "delete"
                color: W.Theme.onSurfaceVariant
            }
            onClicked: root.askDelete(controller.selectedId)
        },
        W.TonalButton {
            objectName: "edit"
            visible: controller.selectedId.length > 0
            text: W.Tr.t("edit")
            onClicked: root.openEditor(controller.selectedId)
        },
        W.TextButton {
            objectName: "add"
            visible: controller.selectedId.length === 0
            text: W.Tr.t("add")
            onClicked: root.openEditor("")
        }
    ]

    ScriptsController {
        id: controller
    }

    Component {
        id: editorPage
        EditorPage {}
    }
    Component {
        id: nameDialog
        W.InputDialog {}
    }
    Component {
        id: saveChangesDialog
        SaveChangesDialog {}
    }

    W.NullStatus {
        anchors.fill: parent
        visible: controller.count === 0
        label: W.Tr.t("nullTip", [W.Tr.t("script")])
        illustration: W.ScriptEmptyIllustration {}
    }

    ListView {
        id: list
        objectName: "scriptsList"
        anchors.fill: parent
        visible: controller.count > 0
        topMargin: 16
        bottomMargin: 16
        clip: true
        model: controller
        delegate: Item {
            id: row

            required property int index
            required property string scriptId
            required property string label
            required property bool selected

            width: list.width
            height: item.implicitHeight

            W.CommonSelectedListItem {
                id: item
                objectName: "script" + row.index
                width: parent.width
                title: row.label
                isSelected: row.selected
                onSelected: controller.handleSelected(row.scriptId)
                onClicked: controller.handleSelected(row.scriptId)
            }
        }
    }
}
