// The machine's addresses, IPv4 first, each with a copy button.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

DedicatedSection {
    id: root

    required property DedicatedMachinePageModel model

    DedicatedAddressRow {
        width: parent.width
        visible: root.model.ipv4.length > 0
        label: "IPv4"
        address: root.model.ipv4
        which: "ipv4"
        onCopied: root.model.copyAddress("ipv4")
    }
    Rectangle {
        width: parent.width
        height: 1
        visible: root.model.ipv4.length > 0 && root.model.ipv6.length > 0
        color: Theme.outlineVariant
    }
    DedicatedAddressRow {
        width: parent.width
        visible: root.model.ipv6.length > 0
        label: "IPv6"
        address: root.model.ipv6
        which: "ipv6"
        onCopied: root.model.copyAddress("ipv6")
    }
}
