// The one settings row: leading view, title, subtitle and trailing view,
// with its behaviour from a delegate (plain, switch, radio, input, options,
// open). The row holds no value: the caller passes it and rebuilds. The
// leading view is an item the caller declares in place.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Qel.Widgets

T.AbstractButton {
    id: root

    property var colors: Theme
    property ListItemDelegate delegate: ListItemDelegate {}
    property string title: ""
    property string subtitle: ""
    property Item leading: null
    property real horizontalTitleGap: 16
    readonly property bool isSwitch: root.delegate.kind === ListItemDelegate.Switch
    readonly property bool isRadio: root.delegate.kind === ListItemDelegate.Radio

    // The plain row's tap.
    signal tapped()

    leftPadding: 16
    rightPadding: root.isSwitch ? 8 : 16
    topPadding: 12
    bottomPadding: 12
    hoverEnabled: true
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)

    onClicked: {
        switch (root.delegate.kind) {
        case ListItemDelegate.Switch:
            (root.delegate as SwitchDelegate).switched(!(root.delegate as SwitchDelegate).value);
            break;
        case ListItemDelegate.Radio:
            (root.delegate as RadioDelegate).tapped();
            break;
        case ListItemDelegate.Input:
            root._openInput();
            break;
        case ListItemDelegate.Options:
            root._openOptions();
            break;
        case ListItemDelegate.Open:
            root._openPage();
            break;
        default:
            root.tapped();
        }
    }

    function _openInput() {
        const input = root.delegate as InputDelegate;
        Dialogs.showCommonDialog(root, Dialogs.kitDialog("InputDialog.qml"), {
            title: input.title,
            value: input.value,
            suffixText: input.suffixText,
            resetValue: input.resetValue,
            validator: input.validator,
        }, result => input.submitted(result));
    }

    function _openOptions() {
        const options = root.delegate as OptionsDelegate;
        Dialogs.showCommonDialog(root, Dialogs.kitDialog("OptionsDialog.qml"), {
            title: options.title,
            options: options.options,
            value: options.value,
            textBuilder: options.textBuilder,
        }, result => options.chosen(result));
    }

    function _openPage() {
        const open = root.delegate as OpenDelegate;
        const navigator = (KitRules.navigatorOf(root) as Navigator);
        if (navigator !== null && open.page !== null) {
            navigator.pushPage(open.page, {}, result => open.closedWith(result));
        }
    }

    background: Rectangle {
        color: root.pressed ? Qt.alpha(root.colors.onSurface, 0.1)
                            : root.hovered ? Qt.alpha(root.colors.onSurface, 0.06) : "transparent"
    }

    contentItem: RowLayout {
        spacing: root.horizontalTitleGap

        RadioButton {
            objectName: "radio"
            visible: root.isRadio
            padding: 0
            checkable: false
            checked: root.isRadio && (root.delegate as RadioDelegate).value === (root.delegate as RadioDelegate).groupValue
            // The button is toggleable: activating the selected one reports no value.
            onClicked: checked ? (root.delegate as RadioDelegate).toggledOff() : (root.delegate as RadioDelegate).tapped()
            Material.accent: root.colors.primary
        }
        Item {
            visible: !root.isRadio && root.leading !== null
            implicitWidth: root.leading ? root.leading.implicitWidth : 0
            implicitHeight: root.leading ? root.leading.implicitHeight : 0
            data: root.leading && !root.isRadio ? [root.leading] : []
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                font: Typography.bodyLarge
                color: root.colors.onSurface
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                text: root.subtitle
                font: Typography.bodyMedium
                color: root.colors.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        Switch {
            visible: root.isSwitch
            checked: root.isSwitch && (root.delegate as SwitchDelegate).value
            onToggled: {
                (root.delegate as SwitchDelegate).switched(checked);
                checked = Qt.binding(() => root.isSwitch && (root.delegate as SwitchDelegate).value);
            }
            Material.accent: root.colors.primary
        }
    }
}
