// The bypass domain row: opens the list editor; the list it hands back is
// stored as it is.

pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

ListItem {
    id: root

    title: Tr.t("bypassDomain")
    subtitle: Tr.t("bypassDomainDesc")
    delegate: OpenDelegate {
        blur: false
        page: Component {
            ListInputPage {
                title: Tr.t("bypassDomain")
                // A string list is a list<string>; qmllint 6.4 tells them apart.
                items: rows.bypassDomain // qmllint disable type
            }
        }
        onClosedWith: result => rows.setBypassDomain(result)
    }

    NetworkRowsModel {
        id: rows
    }
}
