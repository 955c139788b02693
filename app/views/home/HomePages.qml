// The pages of the shell's entries, by their builder's name: each made
// from its file when first asked for, then kept, so loading the shell does
// not load the pages' types. A page from a file is made by the loaders and
// navigators of the page view outside that file, which a bound inline
// component would not allow.
pragma Singleton
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

QtObject {
    id: root

    readonly property var files: ({
        "DashboardView": "../dashboard/DashboardView.qml",
        "ProxiesView": "../proxies/ProxiesView.qml",
        "PurchasePage": "../store/PurchasePage.qml",
        "RefererPage": "../account/RefererPage.qml",
        "UserInfoPage": "../account/UserInfoPage.qml",
        "ToolsView": "HomeToolsView.qml",
    })
    readonly property ComponentCache _made: ComponentCache {}

    // Null for a builder without a page.
    function componentFor(builder: string): Component {
        const file = root.files[builder];
        if (file === undefined) {
            return null;
        }
        return root._made.load(Qt.resolvedUrl(file));
    }
}
