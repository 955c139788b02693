/*
 * Shows the update flow's messages and its progress dialog through the installed RootView. A
 * message is translated into a root dialog, and the yes or no that comes back is mapped to an
 * action key. Modal requests are checked by name and model type before being opened, and a refused
 * one still gets a handle the caller can wait on.
 */
#include "update_dialog_host.h"

#include <QtQuick/QQuickItem>

#include "common/common_print.h"
#include "l10n/generated/app_localizations.h"
#include "root_view.h"
#include "updater/update_progress_dialog.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

const QUrl progressDialogUrl(u"qrc:/Qel/views/update/UpdateProgressDialog.qml"_s);

// A dialog that could not be shown: closed from the start.
class UnshownDialogHandle final : public pannel::DialogHandle
{
public:
    void close() override { }
    // Finishes as soon as it is awaited, so a caller waiting for the close does not hang.
    QCoro::Task<void> closed() override { co_return; }
};

} // namespace

QCoro::Task<std::optional<QString>> UpdateDialogHost::showMessage(updater::UpdateMessage message)
{
    RootView *root = RootView::installedInstance();
    if (!root) {
        co_return std::nullopt;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // An explicit second action wins; "cancel" stands in only for a cancelable message without
    // one. When neither applies, the cancel label stays empty.
    std::optional<QString> second = message.secondAction;
    if (!second && message.cancelable) {
        second = updater::cancelAction;
    }
    auto show = root->showDialog(RootView::Dialog{
        .title = message.title,
        .heading = message.heading,
        .text = message.text,
        .confirmLabel = texts.lookup(message.confirmAction),
        .cancelLabel = second ? texts.lookup(*second) : QString(),
        .warningText = message.warning,
        .dismissible = message.dismissible,
        .forUpdate = true,
    });
    const std::optional<bool> answer = co_await std::move(show);
    if (!answer) {
        co_return std::nullopt;
    }
    // `message` was taken by value, so it is still alive here after the wait. A negative answer
    // returns `second`, which may itself be empty.
    co_return *answer ? std::optional<QString>(message.confirmAction) : second;
}

std::shared_ptr<pannel::DialogHandle> UpdateDialogHost::showModal(const QString &dialogName, QObject *model)
{
    // The cast also fails for a null model, so the dialog is never opened without the model type
    // it needs.
    if (dialogName != updater::updateProgressDialog || !qobject_cast<updater::UpdateProgressModel *>(model)) {
        common::commonPrint().log(u"update dialog "_s + dialogName + u" has no view"_s, LogLevel::warning);
        return std::make_shared<UnshownDialogHandle>();
    }
    return _open(dialogName, model, Opening{.url = progressDialogUrl, .drawsLastState = true});
}

bool UpdateDialogHost::isMounted() const
{
    const RootView *root = RootView::installedInstance();
    // Tested from left to right, as each step needs the pointer before it.
    return root && root->dialogLayer() && root->dialogLayer()->window();
}

} // namespace app
