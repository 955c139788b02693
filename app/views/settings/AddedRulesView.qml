// The global added rules: a list that is reordered by a long press and a
// drag, selected by the check boxes (then deleted or all selected), edited
// by a tap, added at the top, and reset to how the page opened. Back with a
// selection clears it and stays.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

BaseScaffold {
    id: root

    readonly property AddedRulesModel rules: rulesModel
    // A rule is lifted for a drag; the list does not scroll meanwhile.
    property bool dragging: false

    function requestPop(): bool {
        if (rulesModel.isSelecting) {
            rulesModel.clearSelection();
            return false;
        }
        return true;
    }

    function addOrEdit(id: string, value: string) {
        Dialogs.showCommonDialog(root, ruleDialog, {ruleId: id, line: value}, rule => {
            if (rule !== undefined) {
                rulesModel.updateWith(rule.id, rule.value);
            }
        });
    }

    function askDelete() {
        Dialogs.showMessage(root, Tr.t("tip"), Tr.t("deleteRulesTip"), () => rulesModel.deleteSelected());
    }

    function askReset() {
        Dialogs.showMessage(root, Tr.t("tip"), Tr.t("resetPageChangesTip"), () => rulesModel.reset());
    }

    title: Tr.t("addedRules")
    actions: [
        RoundButton {
            objectName: "delete"
            visible: rulesModel.isSelecting
            flat: true
            padding: 4
            contentItem: KitIcon {
                name: "delete"
                color: Theme.onSurfaceVariant
            }
            onClicked: root.askDelete()
        },
        TonalButton {
            objectName: "selectAll"
            visible: rulesModel.isSelecting
            text: Tr.t("selectAll")
            onClicked: rulesModel.selectAll()
        },
        RoundButton {
            objectName: "reset"
            visible: !rulesModel.isSelecting && rulesModel.canReset
            flat: true
            padding: 4
            contentItem: KitIcon {
                name: "replay"
                color: Theme.onSurfaceVariant
            }
            onClicked: root.askReset()
        },
        TextButton {
            objectName: "add"
            visible: !rulesModel.isSelecting
            text: Tr.t("add")
            onClicked: root.addOrEdit("", "")
        }
    ]

    AddedRulesModel {
        id: rulesModel
    }

    Component {
        id: ruleDialog
        AddOrEditRuleDialog {}
    }

    NullStatus {
        anchors.fill: parent
        visible: rulesModel.count === 0
        label: Tr.t("nullTip", [Tr.t("ruleNoun")])
        illustration: RuleEmptyIllustration {}
    }

    ListView {
        id: list
        objectName: "rulesList"
        anchors.fill: parent
        visible: rulesModel.count > 0
        topMargin: 16
        bottomMargin: 16
        clip: true
        model: rulesModel
        interactive: !root.dragging
        delegate: Item {
            id: slot

            required property int index
            required property string ruleId
            required property string value
            required property bool selected
            // Held long enough: the next move drags the rule.
            property bool lifted: false

            width: list.width
            height: item.implicitHeight
            z: slot.lifted ? 1 : 0
            onLiftedChanged: root.dragging = slot.lifted

            RuleItem {
                id: item
                objectName: "rule" + slot.index
                width: parent.width
                y: dragHandler.active ? dragHandler.translation.y : 0
                scale: slot.lifted ? 1.02 : 1
                ruleId: slot.ruleId
                value: slot.value
                isSelected: slot.selected
                onSelected: id => rulesModel.toggleSelected(id)
                onEdit: (id, value) => root.addOrEdit(id, value)
                onPressStarted: slot.lifted = false
                onLongPressed: slot.lifted = true
                onPressEnded: {
                    if (!dragHandler.active) {
                        slot.lifted = false;
                    }
                }
            }

            // Only a lifted rule follows the pointer (before that a drag
            // scrolls the list); it lands on the row under its middle,
            // reported as a move from its row to that row (one further when
            // moving down).
            DragHandler {
                id: dragHandler

                property real shift: 0

                // The card takes the press; a handler of its own sees it.
                parent: item.pressSurface
                target: null
                xAxis.enabled: false
                dragThreshold: slot.lifted ? 0 : 32767
                // The list may not take a lifted rule's drag over.
                grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                onTranslationChanged: {
                    if (active) {
                        shift = translation.y;
                    }
                }
                onActiveChanged: {
                    if (active) {
                        return;
                    }
                    slot.lifted = false;
                    const landing = list.indexAt(10, slot.y + slot.height / 2 + shift);
                    if (landing >= 0 && landing !== slot.index) {
                        rulesModel.move(slot.index, landing > slot.index ? landing + 1 : landing);
                    }
                }
            }
        }
    }
}
