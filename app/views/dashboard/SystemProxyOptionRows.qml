// The rows of the system proxy card's sheet: system proxy and bypass domains.
// A file of its own, loaded when the sheet opens: the settings rows are not
// loaded with the dashboard.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

Column {
    id: root

    SystemProxyItem {
        width: root.width
    }
    BypassDomainItem {
        width: root.width
    }
}
