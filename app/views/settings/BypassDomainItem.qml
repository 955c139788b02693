// The bypass domain row: opens the list editor; the list it hands back is
// stored as it is.
// Components here are made by the kit's views (Qt 6.4's loaders refuse a
// bound one), so they stay unbound; the linter of 6.4 accepts outside ids
// only in bound components, hence the `qmllint disable unqualified` on the
// lines that read them.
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
                items: rows.bypassDomain // qmllint disable type unqualified
            }
        }
        onClosedWith: result => rows.setBypassDomain(result)
    }

    NetworkRowsModel {
        id: rows
    }
}
