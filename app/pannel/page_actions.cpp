/*
 * Passes a page model's messages and closing on to its seams; an unset navigator or message bar
 * makes that step do nothing.
 */
#include "page_actions.h"

#include "core/global_state.h"

namespace pannel {

void showPageMessage(const PageSeams &seams, const QString &text, MessageTone tone)
{
    if (seams.page.isShown() && seams.messages) {
        seams.messages->showMessage(text, tone);
    }
}

void closePage(const PageSeams &seams)
{
    if (seams.page.isShown() && seams.navigator) {
        seams.navigator->pop();
    }
}

void closePageWithMessage(const PageSeams &seams, const QString &text)
{
    // Needs its own check: closePage would return quietly and the notifier would still be called.
    if (!seams.page.isShown()) {
        return;
    }
    closePage(seams);
    core::globalState().showNotifier(text);
}

} // namespace pannel
