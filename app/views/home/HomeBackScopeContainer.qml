// Where back requests reach the home shell: the mouse's back button,
// Alt+Left, and Escape while a route or sheet is open. A request closes
// what the current page opened (a pushed route, a sheet), else lets the
// page keep it (an edit mode leaving), else goes to the controller's back
// or exit. The shell's own route never pops.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root

    required property HomePageView pageView
    default property alias content: holder.data
    readonly property bool somethingOpen: {
        const navigator = root.pageView.currentNavigator as Navigator;
        return navigator !== null && (navigator.depth > 1 || navigator.overlayCount > 0);
    }

    function back() {
        const navigator = root.pageView.currentNavigator as Navigator;
        if (navigator !== null && (navigator.depth > 1 || navigator.overlayCount > 0)) {
            navigator.back();
            return;
        }
        const page = root.pageView.currentPage;
        // Pages that keep a back request define requestPop; the linter only
        // knows them as items.
        // qmllint disable type
        const kept = page !== null && typeof page.requestPop === "function" && !page.requestPop();
        // qmllint enable type
        if (kept) {
            return;
        }
        Controller.handleBackOrExit();
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    MouseArea {
        anchors.fill: parent
        z: 10
        acceptedButtons: Qt.BackButton
        onClicked: root.back()
    }
    Shortcut {
        sequence: "Alt+Left"
        onActivated: root.back()
    }
    Shortcut {
        sequence: "Esc"
        enabled: root.somethingOpen
        onActivated: root.back()
    }
}
