/*
 * Reaches a page's message bar and navigator only while that page is shown.
 */
#include "account_page_seams.h"

#include "core/global_state.h"

namespace pannel {

void AccountPageSeams::message(const QString &text, MessageTone tone) const
{
    if (page.isShown() && showMessage) {
        showMessage(text, tone);
    }
}

void AccountPageSeams::close() const
{
    if (page.isShown() && navigator) {
        navigator->pop();
    }
}

void AccountPageSeams::closeWithMessage(const QString &text) const
{
    // Tested before close(), so that a page already gone puts no text on the status line.
    if (!page.isShown()) {
        return;
    }
    close();
    core::globalState().showNotifier(text);
}

} // namespace pannel
