// A page of the shell in the mobile view, where routes go to the
// application's navigator: the entry's page itself.

pragma ComponentBehavior: Bound

import QtQuick
import Qel

Loader {
    id: root

    required property string label
    required property string builder

    objectName: "page_" + root.label
    sourceComponent: HomePages.componentFor(root.builder)
}
