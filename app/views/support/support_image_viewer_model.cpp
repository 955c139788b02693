/*
 * Runs the viewer's save and share as detached coroutines and reports the outcome as a message.
 * Both end in _run, which is static and takes its values as copies, so it touches no member of the
 * model after a wait.
 */
#include "support_image_viewer_model.h"

#include "common/future_ext.h"
#include "l10n/generated/app_localizations.h"
#include "pannel/support/support_file_actions.h"
#include "support_file_dialogs.h"

namespace app {

void SupportImageViewerModel::save()
{
    if (_context) {
        common::detach(_run(_context->seams(), _file.toLocalFile(), _name, false));
    }
}

void SupportImageViewerModel::share()
{
    if (_context) {
        common::detach(_run(_context->seams(), _file.toLocalFile(), _name, true));
    }
}

QCoro::Task<void> SupportImageViewerModel::_run(pannel::PageSeams seams, QString path, QString name, bool share)
{
    std::optional<QString> saved;
    bool failed = false;
    try {
        if (share) {
            auto sharing = pannel::support::shareSupportFile(path);
            co_await std::move(sharing);
        } else {
            auto saving = saveSupportFileAs(path, name);
            saved = co_await std::move(saving);
        }
    } catch (...) {
        failed = true;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // A cancelled save and a successful share both leave failed false and saved empty, so they
    // show nothing. When failed is false here, saved holds a name and can be read.
    if ((failed || saved) && seams.messages && seams.page.isShown()) {
        seams.messages->showMessage(failed ? texts.supportDownloadFailed() : texts.supportFileSaved(*saved));
    }
}

} // namespace app
