// The tools page of the shell: its entries open the shell's pages.

pragma ComponentBehavior: Bound

import QtQuick
import Qel

ToolsView {
    pageFor: builder => HomePages.componentFor(builder)
}
