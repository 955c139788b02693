/*
 * Works out the menu's entry keys from the selection's bounds and the text length alone, keeping
 * no state between calls.
 */
#include "context_menu_controller_impl.h"

using namespace Qt::StringLiterals;

namespace app {

QStringList ContextMenuControllerImpl::entries(int selectionStart, int selectionEnd, int length)
{
    const bool selected = selectionEnd > selectionStart;
    QStringList offered;
    if (selected) {
        offered.append(u"copy"_s);
    }
    offered.append(u"paste"_s);
    if (selected) {
        offered.append(u"cut"_s);
        // Selecting 4 of 5 characters offers this; selecting all 5 does not.
        if (selectionEnd - selectionStart < length) {
            offered.append(u"selectAll"_s);
        }
    }
    return offered;
}

} // namespace app
