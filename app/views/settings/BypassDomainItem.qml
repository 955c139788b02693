// The bypass domain row: opens the list editor; the list it hands back is
// stored as it is.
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
                items: rows.bypassDomain
            }
        }
        onClosedWith: result => rows.setBypassDomain(result)
    }

    NetworkRowsModel {
        id: rows
    }
}
