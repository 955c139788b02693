// The proxied-browser action of the dashboard's bar: opens the installed
// Chrome or Edge through the local proxy. It takes no space while no such
// browser is installed; while a launch runs it shows a spinner (the logo
// again while the restart question is open) and takes no presses.

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

ToolButton {
    id: root

    required property bool proxyRunning
    // False hides it also while a browser is known (edit mode).
    property bool shown: true
    readonly property ProxyBrowserButtonModel model: browser
    // The restart question while it is open; made from its file when first
    // asked.
    property var question: null
    readonly property ComponentCache _dialogs: ComponentCache {}

    objectName: "proxyBrowserButton"
    visible: root.shown && browser.hasBrowser
    width: visible ? 48 : 0
    height: 48
    padding: 0
    enabled: !browser.busy || browser.confirming
    ToolTip.visible: root.hovered && browser.hasBrowser
    ToolTip.text: browser.tooltip
    ToolTip.delay: 300
    Accessible.name: browser.tooltip

    onClicked: browser.open()

    ProxyBrowserButtonModel {
        id: browser
        proxyRunning: root.proxyRunning
        onRestartAsked: name => {
            const dialog = root._dialogs.load(Qt.resolvedUrl("ProxyBrowserRestartDialog.qml"));
            root.question = Dialogs.showCommonDialog(root, dialog, { browserName: name, model: browser },
                                                     result => {
                root.question = null;
                browser.answerRestart(result === true);
            });
        }
    }

    contentItem: Item {
        ProxyBrowserIcon {
            anchors.centerIn: parent
            visible: !browser.busy || browser.confirming
            isEdge: browser.isEdge
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: browser.busy && !browser.confirming
            running: visible
            width: 20
            height: 20
            padding: 0
            Material.accent: Theme.primary
        }
    }
}
