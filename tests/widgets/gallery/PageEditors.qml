// The list editor with a few entries, one selected, in a navigator.

import QtQuick
import Qel.Widgets

Navigator {
    id: root

    initialItem: ListInputPage {
        title: "Nameservers"
        items: ["https://doh.pub/dns-query", "https://dns.alidns.com/dns-query", "tls://8.8.8.8", "1.1.1.1"]
        Component.onCompleted: model.toggleSelected(1)
    }
}
