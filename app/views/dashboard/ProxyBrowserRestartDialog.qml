// The proxied browser's restart question: the browser runs without the
// proxy, so opening it through the proxy means restarting it. Closing it
// any other way than by its buttons answers no.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

CommonDialog {
    id: dialog

    required property ProxyBrowserButtonModel model
    property string browserName: ""

    title: Tr.t("proxyBrowserRestartTitle", [dialog.browserName])
    onClosed: {
        if (!dialog._finished) {
            dialog.model.answerRestart(false);
        }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Tr.t("proxyBrowserRestartDescription", [dialog.browserName])
        wrapMode: Text.Wrap
        font: Typography.bodyMedium
        color: Theme.onSurfaceVariant
    }

    actions: [
        TextButton {
            text: Tr.t("cancel")
            onClicked: dialog.finish(false)
        },
        TextButton {
            text: Tr.t("proxyBrowserRestartConfirm")
            onClicked: dialog.finish(true)
        }
    ]
}
