#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include "qel_export.h"
#include "updater/update_dialogs.h"
#include "updater/update_log.h"
#include "updater/update_models.h"

namespace app {

// What a download run leaves to do once the package hosts are routed
// through the proxy again: the prompt of the same release again, or a new
// decision acted on as the user's own check.
struct PendingUpdateAction
{
    enum class Kind {
        repeatPrompt,
        newDecision
    };
    Kind kind = Kind::repeatPrompt;
    updater::UpdateDecision decision;
};

// The application's update flow, owned by the controller: the checks and
// what each decision shows, the package hosts routed around the proxy while
// a package downloads, the download with its progress and failure dialogs,
// the hand-off to the installer, and at the next start the health marker and
// the report of the installer's last result.
class QEL_EXPORT UpdateFlow
{
public:
    // What the flow needs of the application around it.
    struct Hooks
    {
        // The prompts and the download's progress dialog; without them
        // nothing is shown.
        std::shared_ptr<updater::UpdateDialogs> dialogs;
        // Opens a link the user chose (a manual download, the package's
        // folder).
        std::function<void(const QUrl &url)> openUrl;
        // The running executable; the application's own by default.
        std::function<QString()> executablePath;
        // Whether the proxy runs, and applying its configuration again.
        std::function<bool()> isStart;
        std::function<QCoro::Task<void>()> setupConfig;
        // Ends the application once the installer runs.
        std::function<QCoro::Task<void>()> exitForUpdate;
    };

    explicit UpdateFlow(Hooks hooks);
    UpdateFlow(const UpdateFlow &) = delete;
    UpdateFlow &operator=(const UpdateFlow &) = delete;

    // Once per run after the start: reports the installer's last result,
    // logs the launch, repairs the installed-build record, checks (unless a
    // result was reported) and arms the 6-hour checks. Never fails.
    QCoro::Task<void> startUpdateChecks();
    // A check; the user's own (`isShowCheck`) also tells "up to date" and
    // failures, and offers what automatic checks hold back.
    QCoro::Task<void> autoCheckUpdate(bool isShowCheck = false);
    QCoro::Task<void> handleUpdateDecision(updater::UpdateDecision decision, bool manual);
    // The flow's update log, made at the first call.
    QCoro::Task<updater::UpdateLog *> upgradeLog();
    // The directory that holds the application bundle; empty outside one.
    [[nodiscard]] QString desktopInstallDir() const;
    // The package's hosts go direct (and DIRECT in the engine while the
    // proxy runs). Never fails.
    QCoro::Task<void> applyUpdateBypass(updater::AppUpdateInfo update, bool onlyIfNewHosts = false);
    QCoro::Task<void> revokeUpdateBypass();
    // The user's check before a retried download; none when it fails.
    QCoro::Task<std::optional<updater::UpdateDecision>> checkForRetryRefresh();
    QCoro::Task<void> showUpdateDialog(updater::UpdateDecision decision);
    QCoro::Task<void> startInAppDownload(updater::UpdateDecision decision);
    QCoro::Task<std::optional<PendingUpdateAction>> runInAppDownload(updater::UpdateDecision decision);
    // Hands the verified package to the installer and exits; false when the
    // user declined or the installer did not start, true when the user
    // chose to install by hand.
    QCoro::Task<bool> installDesktopFlow(QString packagePath, updater::AppUpdateInfo update);
    // With the core connected: the health marker of the running build.
    QCoro::Task<void> writeUpdateHealthyMarker();
    // The installer's last result; true when a report was made.
    QCoro::Task<bool> surfaceUpdaterResult(QString updatesDir);
    QCoro::Task<bool> surfaceUpdaterFailure(QString status, std::optional<qint64> build);

private:
    [[nodiscard]] bool _updateViewReady() const;
    [[nodiscard]] QString _executablePath() const;
    QCoro::Task<std::optional<QString>> _askUpdate(updater::UpdateMessage message);
    void _openUpdateLink(const QUrl &url) const;
    // The user's check for a report at start: its manual download link
    // (empty without one).
    QCoro::Task<QString> _manualLinkFromCheck();

    Hooks _hooks;
    std::optional<updater::UpdateLog> _updateLog;
    QString _updatesDir;
};

} // namespace app
