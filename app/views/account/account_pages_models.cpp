/*
 * Connects the help and account pages to navigation, desktop links and the controller. The account
 * content may get its context before or after its own completion, and the context its page later
 * still, so each of these events leads to the same readiness check, which attaches once everything
 * is there.
 */
#include "account_pages_models.h"

#include <QtGui/QDesktopServices>

#include "controller.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/pannel_constants.h"

namespace app {

void FaqPageModel::contactSupport() const
{
    const pannel::PageSeams seams = seamsOf(_context);
    if (seams.navigator) {
        seams.navigator->push(pannel::dedicated::routes::supportChatPage);
    }
}

void UserInfoContentModel::componentComplete()
{
    _complete = true;
    // Covers a context that was set, page included, before completion.
    _attachWhenReady();
}

void UserInfoContentModel::setContext(PageContext *context)
{
    if (context == _context) {
        return;
    }
    _context = context;
    if (_context) {
        // Its seams come with its page.
        connect(_context, &PageContext::pageChanged, this, &UserInfoContentModel::_attachWhenReady);
    }
    Q_EMIT contextChanged();
    // Covers a context whose page is already there, for which pageChanged may not come again.
    _attachWhenReady();
}

void UserInfoContentModel::_attachWhenReady()
{
    if (_complete && _context && _context->page()) {
        attach(_context->seams(), []() -> QCoro::Task<void> { co_await appController().deleteAllProfiles(); });
    }
}

void UserInfoContentModel::openLink(const QString &which) const
{
    // A name other than the first two opens the download page.
    const QString address = which == u"website"     ? pannel::site::website
                            : which == u"groupChat" ? pannel::site::groupChat
                                                    : pannel::site::clientDownload;
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace app
