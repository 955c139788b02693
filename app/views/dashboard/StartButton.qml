// The dashboard's floating button: where the first connection stands and
// the one action that moves it on (sign in, get a plan, retry, wait), then
// start and stop. A new form, or a change of what it shows, switches in
// over 250 ms (fading in while growing from 95 %).
// Components here are made by other views (loaders, navigators, dialogs;
// Qt 6.4's loaders refuse a bound one), so they stay unbound; the linter
// of 6.4 accepts outside ids only in bound components, hence the
// `qmllint disable unqualified` on the lines that read them.

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    readonly property StartButtonModel model: startButton
    // The play/pause icon: 0 stopped, 1 started; runs over 200 ms, always
    // towards the state of the moment.
    property real playPause: startButton.running ? 1 : 0

    Behavior on playPause {
        NumberAnimation {
            duration: 200
        }
    }

    implicitWidth: holder.item ? (holder.item as Item).implicitWidth : 0
    implicitHeight: holder.item ? (holder.item as Item).implicitHeight : 0

    StartButtonModel {
        id: startButton
        onIdentityChanged: enter.restart()
    }

    Loader {
        id: holder
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        transformOrigin: Item.Center
        sourceComponent: {
            switch (startButton.variant) {
            case StartButtonModel.StartStop:
                return startStop;
            case StartButtonModel.LoginCta:
                return loginCta;
            case StartButtonModel.ErrorButton:
                return errorButton;
            default:
                return progressButton;
            }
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

    Component {
        id: startStop
        StartStopButton {
            started: startButton.started // qmllint disable unqualified
            progress: root.playPause // qmllint disable unqualified
            onPressed: startButton.toggle() // qmllint disable unqualified
        }
    }
    Component {
        id: loginCta
        LoginCta {
            labelKey: startButton.ctaKey // qmllint disable unqualified
            opensStore: startButton.ctaOpensStore // qmllint disable unqualified
            onPressed: {
                if (!startButton.ctaOpensStore) {
                    startButton.openAccount();
                    return;
                }
                const navigator = KitRules.navigatorOf(root) as Navigator;
                if (navigator !== null) {
                    // Made from its file when first asked for: naming the
                    // page's type here would load it, and all it uses, with
                    // the dashboard.
                    navigator.pushPage(Qt.createComponent(Qt.resolvedUrl("../store/PurchasePage.qml"),
                                                          Component.PreferSynchronous, root));
                }
            }
        }
    }
    Component {
        id: errorButton
        ErrorButton {
            errorKey: startButton.errorKey // qmllint disable unqualified
            retrying: startButton.retrying // qmllint disable unqualified
            onPressed: startButton.retry() // qmllint disable unqualified
        }
    }
    Component {
        id: progressButton
        ProgressButton {
            textKey: startButton.progressKey // qmllint disable unqualified
        }
    }
}
