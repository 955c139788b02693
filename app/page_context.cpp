/*
 * Fills a page's seams in two steps: the constructor sets the message sink, setPage() the
 * navigator and the dialogs. seams() hands out a copy, so one taken before setPage() misses what
 * that call puts in.
 */
#include "page_context.h"

#include "quick_dialog_service.h"
#include "quick_navigator.h"

namespace app {

PageContext::PageContext(QObject *parent) : QObject(parent), _messages(this)
{
    _seams.messages = _messages.sink();
}

PageContext::~PageContext()
{
    _seams.page.end();
}

void PageContext::setPage(QQuickItem *page)
{
    if (_page == page) {
        return;
    }
    _page = page;
    _seams.navigator = std::make_shared<QuickNavigator>(page);
    _seams.dialogs = std::make_shared<QuickDialogService>(page);
    Q_EMIT pageChanged();
}

PageContext *readyPageContext(PageContext *context)
{
    if (context != nullptr && context->page() == nullptr) {
        // A parent that is no QQuickItem casts to null, which leaves the context without a page
        // and the result null.
        if (auto *page = qobject_cast<QQuickItem *>(context->parent())) {
            context->setPage(page);
        }
    }
    return context != nullptr && context->page() != nullptr ? context : nullptr;
}

} // namespace app
