// The dashboard's floating button: where the first connection stands and
// the one action that moves it on (sign in, get a plan, retry, wait), then
// start and stop. A new form, or a change of what it shows, switches in
// over 250 ms (fading in while growing from 95 %).

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    readonly property StartButtonModel model: startButton

    // The form's file: made by the loader outside this file, with the model
    // as its input.
    function formUrl(variant: int): url {
        switch (variant) {
        case StartButtonModel.StartStop:
            return Qt.resolvedUrl("StartStopButton.qml");
        case StartButtonModel.LoginCta:
            return Qt.resolvedUrl("LoginCta.qml");
        case StartButtonModel.ErrorButton:
            return Qt.resolvedUrl("ErrorButton.qml");
        default:
            return Qt.resolvedUrl("ProgressButton.qml");
        }
    }

    function showForm() {
        const url = root.formUrl(startButton.variant);
        if (String(url) !== String(holder.source)) {
            holder.setSource(url, {"model": startButton});
        }
    }

    function press() {
        switch (startButton.variant) {
        case StartButtonModel.StartStop:
            startButton.toggle();
            break;
        case StartButtonModel.ErrorButton:
            startButton.retry();
            break;
        case StartButtonModel.LoginCta: {
            if (!startButton.ctaOpensStore) {
                startButton.openAccount();
                break;
            }
            const navigator = KitRules.navigatorOf(root) as Navigator;
            if (navigator !== null) {
                // Made from its file when first asked for: naming the page's
                // type here would load it, and all it uses, with the dashboard.
                navigator.pushPage(Qt.createComponent(Qt.resolvedUrl("../store/PurchasePage.qml"),
                                                      Component.PreferSynchronous, root));
            }
            break;
        }
        default:
            break;
        }
    }

    implicitWidth: holder.item ? (holder.item as Item).implicitWidth : 0
    implicitHeight: holder.item ? (holder.item as Item).implicitHeight : 0

    StartButtonModel {
        id: startButton
        onIdentityChanged: enter.restart()
        onVariantChanged: root.showForm()
    }

    Loader {
        id: holder
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        transformOrigin: Item.Center
        Component.onCompleted: root.showForm()
    }
    Connections {
        target: holder.item
        ignoreUnknownSignals: true
        function onPressed() {
            root.press();
        }
    }
    ParallelAnimation {
        id: enter
        NumberAnimation {
            target: holder
            property: "opacity"
            from: 0
            to: 1
            duration: 250
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: holder
            property: "scale"
            from: 0.95
            to: 1
            duration: 250
            easing.type: Easing.OutCubic
        }
    }
}
