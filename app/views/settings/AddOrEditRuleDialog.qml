// Adds or edits one rule: its type (chosen from the addable kinds), its
// content, its target (a suggestion or any text) and, for the address
// kinds, the source-IP and no-resolve flags. Confirm checks the rule and
// closes with it ({id, value}); dismissed, it gives nothing.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: root

    property string ruleId: ""
    property string line: ""
    readonly property RuleDraft draft: ruleDraft

    function submit() {
        const rule = ruleDraft.submit();
        if ("id" in rule) {
            root.finish(rule);
        }
    }

    title: Tr.t(root.ruleId.length > 0 ? "editRule" : "addRule")
    focusItem: content

    RuleDraft {
        id: ruleDraft
        line: root.line
        ruleId: root.ruleId
    }

    Column {
        width: parent.width
        spacing: 24

        FormField {
            width: parent.width
            label: Tr.t("ruleName")

            TextButton {
                objectName: "ruleAction"
                text: ruleDraft.ruleAction
                onClicked: Dialogs.showCommonDialog(root.contentItem, actionsDialog, {
                    title: Tr.t("ruleName"),
                    options: ruleDraft.ruleActions,
                    value: ruleDraft.ruleAction,
                }, result => {
                    if (result !== undefined) {
                        ruleDraft.ruleAction = result;
                    }
                })
            }
        }
        FormField {
            width: parent.width
            label: Tr.t("content")
            error: ruleDraft.contentError

            TextField {
                id: content
                objectName: "content"
                width: parent.width
                text: ruleDraft.content
                onTextEdited: ruleDraft.content = text
                onAccepted: root.submit()
            }
        }
        FormField {
            width: parent.width
            label: Tr.t("ruleTarget")
            error: ruleDraft.targetError

            ComboBox {
                id: target
                objectName: "target"
                // Set once the rule's own target shows: the box puts its
                // first suggestion in the field while it is made.
                property bool _shown: false
                width: 200
                editable: true
                model: ruleDraft.targetEntries
                onAccepted: root.submit()
                onEditTextChanged: {
                    if (target._shown) {
                        ruleDraft.target = target.editText;
                    }
                }
                Component.onCompleted: {
                    target.currentIndex = target.find(ruleDraft.target);
                    target.editText = ruleDraft.target;
                    target._shown = true;
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            visible: ruleDraft.hasParams

            CommonCard {
                objectName: "srcCard"
                pressable: true
                isSelected: ruleDraft.src
                onClicked: ruleDraft.src = !ruleDraft.src

                Text {
                    textFormat: Text.PlainText
                    padding: 12
                    text: Tr.t("sourceIp")
                    font: Typography.bodyMedium
                    color: Theme.onSurface
                }
            }
            CommonCard {
                objectName: "noResolveCard"
                pressable: true
                isSelected: ruleDraft.noResolve
                onClicked: ruleDraft.noResolve = !ruleDraft.noResolve

                Text {
                    textFormat: Text.PlainText
                    padding: 12
                    text: Tr.t("noResolve")
                    font: Typography.bodyMedium
                    color: Theme.onSurface
                }
            }
        }
    }

    Component {
        id: actionsDialog
        OptionsDialog {}
    }

    actions: [
        TextButton {
            objectName: "confirm"
            text: Tr.t("confirm")
            onClicked: root.submit()
        }
    ]
}
