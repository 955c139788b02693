// The page behind ListInputPage and MapInputPage: the entries as one block
// of rounded rows that can be reordered (long press, then drag), added,
// edited, selected and deleted, and reset to how the page opened. While
// anything is selected the bar offers delete and select all, a tap toggles
// a row and back clears the selection; otherwise back leaves the page and
// hands the entries to the caller.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

CommonScaffold {
    id: root

    property bool keyed: false
    // Optional checks of an entry's key and value (text to message, "" when
    // fine), run after the page's own.
    property var keyValidator: null
    property var valueValidator: null
    readonly property EditorModel model: editorModel

    // The entries as the caller gets them: a list of texts, or [key, value] pairs.
    function pageResult() {
        return root.keyed ? editorModel.entries : editorModel.values;
    }

    function requestPop(): bool {
        if (editorModel.isSelecting) {
            editorModel.clearSelection();
            return false;
        }
        return true;
    }

    function addOrEdit(row: int) {
        const name = root.keyed ? "key" : "value";
        const unique = text => editorModel.isUnique(text, row) ? "" : Tr.t("existsTip", [Tr.t(name)]);
        const checked = (first, second) => text => {
            const message = first(text);
            return message.length > 0 || second === null ? message : second(text);
        };
        const editing = row >= 0;
        const properties = {
            title: Tr.t(editing ? "edit" : "add"),
            hasKey: root.keyed,
            keyLabel: Tr.t("key"),
            valueLabel: Tr.t("value"),
        };
        if (root.keyed) {
            properties.keyValue = editing ? editorModel.entries[row][0] : "";
            properties.keyValidator = checked(unique, root.keyValidator);
            properties.valueValue = editing ? editorModel.entries[row][1] : "";
            if (root.valueValidator !== null) {
                properties.valueValidator = root.valueValidator;
            }
        } else {
            properties.valueValue = editing ? editorModel.values[row] : "";
            properties.valueValidator = checked(unique, root.valueValidator);
        }
        Dialogs.showCommonDialog(root, root._addDialog, properties, result => {
            const key = root.keyed ? result[0] : "";
            const value = root.keyed ? result[1] : result;
            if (editing) {
                editorModel.edit(row, key, value);
            } else {
                editorModel.add(key, value);
            }
        });
    }

    function askReset() {
        Dialogs.showMessage(root, Tr.t("tip"), Tr.t("resetPageChangesTip"), () => editorModel.reset());
    }

    EditorModel {
        id: editorModel
        keyed: root.keyed
    }

    // By address: a component declared here could be made only here.
    readonly property Component _addDialog: Qt.createComponent(Qt.resolvedUrl("AddDialog.qml"))

    actions: [
        RoundButton {
            objectName: "deleteOrReset"
            visible: editorModel.isSelecting || editorModel.isChanged
            flat: false
            padding: 4
            contentItem: KitIcon {
                name: editorModel.isSelecting ? "delete" : "replay"
                size: 20 * Typography.apFactor
                color: root.colors.onSecondaryContainer
            }
            onClicked: editorModel.isSelecting ? editorModel.deleteSelected() : root.askReset()
        },
        TextButton {
            objectName: "selectAllOrAdd"
            text: editorModel.isSelecting ? Tr.t("selectAll") : Tr.t("add")
            onClicked: editorModel.isSelecting ? editorModel.selectAll() : root.addOrEdit(-1)
        }
    ]

    NullStatus {
        anchors.fill: parent
        visible: editorModel.count === 0
        label: Tr.t("noData")
        illustration: DataEmptyIllustration {}
    }

    ListView {
        id: list
        objectName: "entries"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        topMargin: 16
        bottomMargin: 80
        visible: editorModel.count > 0
        model: editorModel
        clip: true
        delegate: CommonSelectedInputListItem {
            id: row
            required property int index
            required property string key
            required property string value
            required isSelected
            required isFirst
            required isLast
            width: list.width
            colors: root.colors
            title: root.keyed ? row.key : row.value
            subtitle: root.keyed ? row.value : ""
            isSelecting: editorModel.isSelecting
            scale: dragArea.held ? 1.02 : 1
            z: dragArea.held ? 1 : 0
            onSelected: editorModel.toggleSelected(row.index)
            onEdited: root.addOrEdit(row.index)

            Behavior on scale {
                NumberAnimation {
                    duration: 150 * KitRules.motion
                    easing.type: Easing.InOutCubic
                }
            }

            // Over the whole row: a long press picks the row up to drag it, a
            // click is the row's tap (the card and check box below see no press).
            MouseArea {
                id: dragArea
                property bool held: false
                anchors.fill: parent
                pressAndHoldInterval: 500
                onPressAndHold: held = true
                onClicked: mouse => row.tapAt(mouse.x, mouse.y)
                onReleased: held = false
                onCanceled: held = false
                onPositionChanged: mouse => {
                    if (!held) {
                        return;
                    }
                    const point = mapToItem(list.contentItem, mouse.x, mouse.y);
                    const target = list.indexAt(point.x, point.y);
                    if (target >= 0 && target !== row.index) {
                        editorModel.move(row.index, target > row.index ? target + 1 : target);
                    }
                }
            }
        }
    }
}
