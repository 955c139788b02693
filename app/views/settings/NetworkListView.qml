// The network settings page body: the system section (system proxy and the
// hosts that bypass it) and the options section (TUN, the automatic system
// DNS and the TUN stack). The rows are the ones the dashboard's sheets show.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

SettingsList {
    id: root

    ListHeader {
        width: parent.width
        isFirst: true
        title: Tr.t("system")
    }
    SystemProxyItem {
        objectName: "systemProxyItem"
        width: parent.width
    }
    BypassDomainItem {
        objectName: "bypassDomainItem"
        width: parent.width
    }
    ListHeader {
        width: parent.width
        title: Tr.t("options")
    }
    TUNItem {
        objectName: "tunItem"
        width: parent.width
    }
    AutoSetSystemDnsItem {
        objectName: "autoSetSystemDnsItem"
        width: parent.width
    }
    TunStackItem {
        objectName: "tunStackItem"
        width: parent.width
    }
}
