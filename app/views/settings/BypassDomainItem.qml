// The bypass domain row: opens the list editor; the list it hands back is
// stored as it is.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListSettingItem {
    id: root

    title: Tr.t("bypassDomain")
    subtitle: Tr.t("bypassDomainDesc")
    items: rows.bypassDomain
    onSubmitted: items => rows.setBypassDomain(items)

    NetworkRowsModel {
        id: rows
    }
}
