/*
 * Keeps the latest state of an update download and derives the bar and the status line from it
 * whenever they are read. Each accepted state is stored before changed is emitted, so a view that
 * re-reads the properties sees the new values, and the close request follows last.
 */
#include "update_progress_dialog.h"

#include "common/extensions.h"
#include "l10n/generated/app_localizations.h"

namespace updater {

using namespace Qt::StringLiterals;

UpdateProgressModel::UpdateProgressModel(QString versionLabel, QObject *parent)
    : QObject(parent), _versionLabel(std::move(versionLabel))
{ }

bool UpdateProgressModel::indeterminate() const
{
    const auto *downloading = std::get_if<UpdateFlowDownloading>(&_state);
    // Downloading without a known fraction is indeterminate too, and progress() then reports 0.0.
    return !downloading || !downloading->progress();
}

double UpdateProgressModel::progress() const
{
    const auto *downloading = std::get_if<UpdateFlowDownloading>(&_state);
    return downloading ? downloading->progress().value_or(0.0) : 0.0;
}

QString UpdateProgressModel::statusText() const
{
    const auto &texts = l10n::appLocalizations();
    if (std::holds_alternative<UpdateFlowVerifying>(_state)) {
        return texts.verifyingUpdate();
    }
    if (const auto *downloading = std::get_if<UpdateFlowDownloading>(&_state)) {
        // A sentence of sizes, so a space before each unit ("1.5 KB / 3 KB").
        const auto size = [](qint64 bytes) -> QString {
            const common::TrafficShow shown = common::NumExt::traffic(static_cast<double>(bytes));
            return shown.value + u' ' + shown.unit;
        };
        QString text = size(downloading->received);
        // Without a positive total only the received size is shown.
        if (downloading->total > 0) {
            text += u" / "_s + size(downloading->total);
        }
        return text;
    }
    // Every state other than verifying and downloading ends here, final ones included.
    return texts.preparingDownload();
}

void UpdateProgressModel::setState(const UpdateFlowState &state)
{
    if (_askedToClose) {
        return;
    }
    _state = state;
    Q_EMIT changed();
    if (isFinalFlowState(state)) {
        // Set before the signal, so a slot that calls setState again is ignored and cannot trigger
        // a second request.
        _askedToClose = true;
        Q_EMIT closeRequested();
    }
}

QString updateVersionLabel(const AppUpdateInfo &update)
{
    return update.version + u" ("_s + QString::number(update.build) + u")"_s;
}

} // namespace updater
