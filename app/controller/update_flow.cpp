/*
 * Takes an app update from the check to the hand-off to an installer, and reports that installer's
 * result at the next start. A check yields an UpdateDecision, handleUpdateDecision turns it into a
 * prompt, and a confirmed prompt leads to a loop of download, retry and installation. For the
 * download the package hosts are added to a shared list, which is cleared again when the download
 * flow ends, also after an error. The log and the updates directory are set up together on first
 * use, so upgradeLog has to run before `_updatesDir` is read.
 */
#include "controller/update_flow.h"

#include <exception>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

#include "common/common_print.h"
#include "common/error_text.h"
#include "common/kestrix_http_overrides.h"
#include "controller/controller_parts.h"
#include "core/global_state.h"
#include "l10n/generated/app_localizations.h"
#include "l10n/l10n.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "updater/desktop_installer.h"
#include "updater/download_manager.h"
#include "updater/update_coordinator.h"
#include "updater/update_progress_dialog.h"
#include "updater/update_prompt_options.h"
#include "updater/update_retry.h"
#include "updater/updater_failure_policy.h"

using namespace Qt::StringLiterals;

namespace app {

using controller_parts::state;
using updater::AppUpdateInfo;
using updater::UpdateDecision;
using updater::UpdateDecisionKind;
using updater::UpdateFailReason;
using updater::UpdateMessage;

namespace {

// Button actions, named by their text keys.
const QString updateNowAction = u"updateNow"_s;
// _askUpdate returns the action of the chosen button and callers compare it with these constants,
// so two buttons in one message must not share a value.
const QString updateLaterAction = u"updateLater"_s;
const QString redownloadAction = u"redownloadInstall"_s;
const QString retryAction = u"retry"_s;
const QString okAction = u"ok"_s;
const QString installAction = u"installAndRestart"_s;
const QString openFolderAction = u"openFolder"_s;

// Kept out of the failure list below: this status offers a link but neither defers nor skips a
// build.
const QString reinstallRequiredStatus = u"reinstall_required"_s;

// Installer results that put their build under the failure cooldown.
bool isFailureStatus(const QString &status)
{
    // A status that is neither here nor reinstall_required is only written to the log, and the
    // start check goes on as usual.
    static const QStringList statuses = {
        u"install_timeout"_s, u"verify_failed"_s,         u"preflight_failed"_s, u"extract_failed"_s,
        u"bad_package"_s,     u"bad_manifest"_s,          u"package_mismatch"_s, u"downgrade_refused"_s,
        u"replace_failed"_s,  u"unhealthy_rolled_back"_s,
    };
    return statuses.contains(status);
}

QString failReasonText(UpdateFailReason reason)
{
    const auto &texts = l10n::appLocalizations();
    switch (reason) {
    case UpdateFailReason::network:
        return texts.failReasonNetwork();
    case UpdateFailReason::diskFull:
        return texts.failReasonDisk();
    // A wrong hash and a bad signature share one text, as both mean that the package did not pass
    // verification.
    case UpdateFailReason::hashMismatch:
    case UpdateFailReason::signatureInvalid:
        return texts.failReasonVerify();
    // The download loop returns on a cancel before it asks for a text, so this case is listed for
    // completeness of the switch.
    case UpdateFailReason::cancelled:
    case UpdateFailReason::unknown:
        break;
    }
    return texts.failReasonUnknown();
}

QString buildText(const std::optional<qint64> &build)
{
    return build ? QString::number(*build) : u"?"_s;
}

QString flag(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// The message that answers with its confirm button or a link.
UpdateMessage linkMessage(const QString &text, bool hasLink)
{
    // Without a link the message has a single OK button, so a caller that waits for
    // redownloadAction opens nothing. With a link the user can also cancel and leave it unopened.
    return UpdateMessage{
        .title = l10n::appLocalizations().discoverNewVersion(),
        .text = text,
        .confirmAction = hasLink ? redownloadAction : okAction,
        .cancelable = hasLink,
    };
}

} // namespace

// isStart, setupConfig and exitForUpdate are called without a test and have to be set. The
// dialogs, openUrl and executablePath are tested before use and may be empty.
UpdateFlow::UpdateFlow(Hooks hooks) : _hooks(std::move(hooks)) { }

// --- Checks and decisions -----------------------------------------------

QCoro::Task<void> UpdateFlow::startUpdateChecks()
{
    // A failure in any step ends up in the log only, so a broken update setup does not reach the
    // caller.
    try {
        auto resolve = updater::resolveUpdateLogDir();
        const QString updatesDir = co_await std::move(resolve);
        const qint64 build = state().buildNumber();
        // The record names the build that runs before anything waits for
        // the user: after a rollback it still names the build rolled back.
        updater::DesktopInstaller::repairInstalledBuildRecord(build, desktopInstallDir());
        // The last installer result comes before any new check, so that a failed build can be
        // deferred or skipped before the check could offer it again.
        auto surface = surfaceUpdaterResult(updatesDir);
        const bool reported = co_await std::move(surface);

        auto ask = updater::appUpdateCoordinator();
        // Without a coordinator there are no checks to run, but the last installer result has been
        // handled by now.
        if (!co_await std::move(ask)) {
            co_return;
        }
        const QString version = state().packageInfo().version;
        auto open = upgradeLog();
        const updater::UpdateLog *log = co_await std::move(open);
        log->trimIfNeeded();
        log->write(u"launch: build="_s + QString::number(build) + u" version="_s + version);

        // A reported result has already asked for a link and may have shown a message, so the
        // start check is left out to avoid a second prompt. The periodic checks below start in
        // both cases.
        if (!reported) {
            auto check = autoCheckUpdate(false);
            co_await std::move(check);
        }
        // The checks may have been stopped while the start check ran.
        auto again = updater::appUpdateCoordinator();
        updater::UpdateCoordinator *coordinator = co_await std::move(again);
        if (!coordinator) {
            co_return;
        }
        // The setting is passed as a function, so the coordinator reads its current value when it
        // asks and not the one from the start.
        coordinator->startPeriodic(
            [this](const UpdateDecision &decision) {
            // The callback is no coroutine, so each decision is handled in a detached one. Its
            // data comes in as parameters, which are copied into the coroutine frame; captures
            // would be gone with the temporary lambda at the first suspension. Only a plain
            // pointer to the flow is kept, so the flow must outlive the task.
            common::detach([](UpdateFlow *self, UpdateDecision made) -> QCoro::Task<void> {
                // Nobody awaits this task, so the exception is logged here.
                try {
                    auto handle = self->handleUpdateDecision(std::move(made), false);
                    co_await std::move(handle);
                } catch (const std::exception &error) {
                    common::commonPrint().log(u"update prompt failed: "_s + QString::fromUtf8(error.what()),
                                              LogLevel::warning);
                }
            }(this, decision));
            },
            [] { return state().config().appSetting().autoCheckUpdate(); });
    } catch (...) {
        common::commonPrint().log(u"update check init failed: "_s + common::errorText(std::current_exception()));
    }
}

QCoro::Task<void> UpdateFlow::autoCheckUpdate(bool isShowCheck)
{
    // The setting holds back automatic checks only; a check the user asked for goes ahead even
    // when it is off.
    if (!isShowCheck && !state().config().appSetting().autoCheckUpdate()) {
        co_return;
    }
    auto ask = updater::appUpdateCoordinator();
    updater::UpdateCoordinator *coordinator = co_await std::move(ask);
    if (!coordinator) {
        co_return;
    }
    auto check = coordinator->check(isShowCheck);
    UpdateDecision decision = co_await std::move(check);
    auto handle = handleUpdateDecision(std::move(decision), isShowCheck);
    co_await std::move(handle);
}

// Logs the decision first, then decides what to show, so a decision without a dialog still leaves
// a trace. A manual check that finds the mandatory build 120 logs "check(manual) -> ", the kind, "
// build=120" and " mandatory".
QCoro::Task<void> UpdateFlow::handleUpdateDecision(UpdateDecision decision, bool manual)
{
    auto open = upgradeLog();
    const updater::UpdateLog *log = co_await std::move(open);
    QString line =
        u"check("_s + (manual ? u"manual"_s : u"auto"_s) + u") -> "_s + updater::decisionKindName(decision.kind);
    if (decision.update) {
        line += u" build="_s + QString::number(decision.update->build);
    }
    if (decision.mandatory) {
        line += u" mandatory"_s;
    }
    log->write(line);
    // While no dialog can be shown the decision is dropped; nothing here keeps it for later.
    if (!_updateViewReady()) {
        co_return;
    }
    const auto &texts = l10n::appLocalizations();
    switch (decision.kind) {
    case UpdateDecisionKind::available: {
        auto prompt = showUpdateDialog(std::move(decision));
        co_await std::move(prompt);
        break;
    }
    case UpdateDecisionKind::upToDate:
    case UpdateDecisionKind::error: {
        // An automatic check stays silent when there is no update or the check failed; only a user
        // who asked gets an answer.
        if (!manual) {
            break;
        }
        const QString text =
            decision.kind == UpdateDecisionKind::upToDate ? texts.alreadyLatestVersion() : texts.updateCheckFailed();
        auto shown = _askUpdate(UpdateMessage{.title = texts.checkUpdate(), .text = text, .confirmAction = okAction});
        (void)co_await std::move(shown);
        break;
    }
    // Builds held back or put off show nothing, even after a manual check.
    case UpdateDecisionKind::heldByRollout:
    case UpdateDecisionKind::skippedByUser:
    case UpdateDecisionKind::deferredByUser:
        break;
    }
}

QCoro::Task<updater::UpdateLog *> UpdateFlow::upgradeLog()
{
    if (!_updateLog) {
        auto resolve = updater::resolveUpdateLogDir();
        const QString directory = co_await std::move(resolve);
        // Tested again because another call may have filled the log while this one was suspended.
        // A second emplace would destroy the object that the first caller already points to.
        if (!_updateLog) {
            _updatesDir = directory;
            _updateLog.emplace(directory);
        }
    }
    // The pointer leads into this object and is valid only as long as the flow itself lives.
    co_return &*_updateLog;
}

QString UpdateFlow::_executablePath() const
{
    return _hooks.executablePath ? _hooks.executablePath() : QCoreApplication::applicationFilePath();
}

// Gives an empty string when the program does not run from a recognised install layout.
QString UpdateFlow::desktopInstallDir() const
{
    const auto paths = updater::InstallPaths::fromExecutable(_executablePath());
    return paths ? paths->installDir : QString();
}

bool UpdateFlow::_updateViewReady() const
{
    // The order matters: the dialogs pointer is tested before it is used.
    return providers::container().read(providers::initProvider) && _hooks.dialogs && _hooks.dialogs->isMounted();
}

QCoro::Task<std::optional<QString>> UpdateFlow::_askUpdate(UpdateMessage message)
{
    // No dialogs gives the same answer as a closed message, so callers treat it as no choice made.
    if (!_hooks.dialogs) {
        co_return std::nullopt;
    }
    // The local copy keeps the dialogs alive while the message is open, whatever happens to the
    // hook meanwhile.
    std::shared_ptr<updater::UpdateDialogs> dialogs = _hooks.dialogs;
    auto shown = dialogs->showMessage(std::move(message));
    co_return co_await std::move(shown);
}

void UpdateFlow::_openUpdateLink(const QUrl &url) const
{
    if (_hooks.openUrl) {
        _hooks.openUrl(url);
    }
}

// --- Routing the package hosts ---------------------------------------------

QCoro::Task<void> UpdateFlow::applyUpdateBypass(AppUpdateInfo update, bool onlyIfNewHosts)
{
    try {
        // New hosts are noticed by the growth of the list: from 2 to 3 counts as changed, still 2
        // does not.
        const qsizetype before = common::KestrixHttpOverrides::updateDownloadHosts().size();
        common::KestrixHttpOverrides::registerUpdateDownloadHosts(update.package.mirrors, update.package.url);
        const bool changed = common::KestrixHttpOverrides::updateDownloadHosts().size() != before;
        // The setup is needed only while the proxy runs. With onlyIfNewHosts it is also skipped
        // when the list did not grow, which spares a retry from the same hosts a needless setup.
        if ((!onlyIfNewHosts || changed) && _hooks.isStart()) {
            auto setup = _hooks.setupConfig();
            co_await std::move(setup);
        }
    } catch (...) {
        // The error stops here, so the download is still tried without the new rules.
        common::commonPrint().log(u"apply update bypass rules failed: "_s + common::errorText(std::current_exception()),
                                  LogLevel::warning);
    }
}

QCoro::Task<void> UpdateFlow::revokeUpdateBypass()
{
    // An empty list means that there is nothing to undo, so the running config is not set up
    // again.
    if (common::KestrixHttpOverrides::updateDownloadHosts().isEmpty()) {
        co_return;
    }
    // Cleared before the setup, so that the setup already runs with the empty list, and cleared
    // even if the proxy is stopped.
    common::KestrixHttpOverrides::clearUpdateDownloadHosts();
    if (!_hooks.isStart()) {
        co_return;
    }
    try {
        auto setup = _hooks.setupConfig();
        co_await std::move(setup);
    } catch (...) {
        // Not passed on: startInAppDownload awaits this before it rethrows the download's own
        // error, which must not be replaced.
        common::commonPrint().log(
            u"revoke update bypass rules failed: "_s + common::errorText(std::current_exception()), LogLevel::warning);
    }
}

// Checks as a manual check does. No coordinator and a failed check both give an empty result, so
// callers need not catch anything.
QCoro::Task<std::optional<UpdateDecision>> UpdateFlow::checkForRetryRefresh()
{
    try {
        auto ask = updater::appUpdateCoordinator();
        updater::UpdateCoordinator *coordinator = co_await std::move(ask);
        if (!coordinator) {
            co_return std::nullopt;
        }
        auto check = coordinator->check(true);
        co_return co_await std::move(check);
    } catch (...) {
        co_return std::nullopt;
    }
}

// --- The prompt, the download and the hand-off -----------------------------

QCoro::Task<void> UpdateFlow::showUpdateDialog(UpdateDecision decision)
{
    if (!decision.update) {
        co_return;
    }
    const AppUpdateInfo release = *decision.update;
    const auto &texts = l10n::appLocalizations();
    const auto options = updater::updatePromptOptions(decision.fallbackUrl, decision.mandatory, release.package.url);
    std::optional<QString> second;
    // There is room for one extra button: Later comes first, the manual link appears only where
    // Later is not allowed, and with neither the second button is absent.
    if (options.allowLater) {
        second = updateLaterAction;
    } else if (options.hasManualUrl) {
        second = redownloadAction;
    }
    auto ask = _askUpdate(UpdateMessage{
        .title = texts.discoverNewVersion(),
        .heading = updater::updateVersionLabel(release),
        .warning = decision.mandatory ? texts.mandatoryUpdateTip() : QString(),
        .text = release.releaseNotes,
        .confirmAction = updateNowAction,
        .secondAction = second,
        .cancelable = options.dismissible,
        .dismissible = options.dismissible,
    });
    const std::optional<QString> answer = co_await std::move(ask);
    // A message closed without a button gives an empty answer, which equals no action.
    const bool confirmed = answer == updateNowAction;
    // The test of `second` is needed because two empty optionals compare equal: without it,
    // closing a prompt that has no second button would count as choosing it.
    const bool secondChosen = second && answer == second;
    auto open = upgradeLog();
    const updater::UpdateLog *log = co_await std::move(open);
    log->write(u"prompt build="_s + QString::number(release.build) + u" -> "_s
               + (confirmed      ? u"update-now"_s
                  : secondChosen ? u"later"_s
                                 : u"dismissed"_s));
    if (confirmed) {
        auto download = startInAppDownload(std::move(decision));
        co_await std::move(download);
        co_return;
    }
    // A mandatory update is not marked as dismissed, so a later check is free to prompt for it
    // again.
    if (decision.mandatory) {
        if (secondChosen && options.hasManualUrl) {
            _openUpdateLink(QUrl(options.manualUrl));
        }
        co_return;
    }
    auto ask2 = updater::appUpdateCoordinator();
    // Later and closing the prompt have the same effect: this build is marked as dismissed in the
    // coordinator.
    if (updater::UpdateCoordinator *coordinator = co_await std::move(ask2)) {
        coordinator->setSessionDismissedBuild(release.build);
    }
    log->write(u"dismissed build="_s + QString::number(release.build) + u" for this session ("_s
               + (secondChosen ? u"later"_s : u"backdrop/back"_s) + u")"_s);
}

QCoro::Task<void> UpdateFlow::startInAppDownload(UpdateDecision decision)
{
    std::optional<PendingUpdateAction> action;
    // The exception is kept and rethrown later because co_await is not allowed inside a catch
    // block, and the hosts must be revoked on success and failure alike.
    std::exception_ptr failure;
    try {
        auto run = runInAppDownload(std::move(decision));
        action = co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    auto revoke = revokeUpdateBypass();
    co_await std::move(revoke);
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Empty means that the flow is finished; otherwise there is one more prompt to show, and it
    // opens only after the hosts were revoked. A new download from it registers them afresh.
    if (!action) {
        co_return;
    }
    if (action->kind == PendingUpdateAction::Kind::repeatPrompt) {
        auto prompt = showUpdateDialog(std::move(action->decision));
        co_await std::move(prompt);
    } else {
        // Handled as manual because the user pressed retry: an answer such as up to date or a
        // failed check is then shown and not swallowed.
        auto handle = handleUpdateDecision(std::move(action->decision), true);
        co_await std::move(handle);
    }
}

// Downloads and installs with as many retries as the user asks for. It does not open the next
// update prompt itself but returns it as an action, so that startInAppDownload can clean up first.
QCoro::Task<std::optional<PendingUpdateAction>> UpdateFlow::runInAppDownload(UpdateDecision decision)
{
    if (!decision.update) {
        co_return std::nullopt;
    }
    AppUpdateInfo release = *decision.update;
    // With false the setup runs for a started proxy even if the hosts were registered before.
    auto bypass = applyUpdateBypass(release, false);
    co_await std::move(bypass);
    auto open = upgradeLog();
    const updater::UpdateLog *log = co_await std::move(open);
    log->write(u"download start build="_s + QString::number(release.build) + u" size="_s
               + QString::number(release.package.size) + u" sha256="_s + release.package.sha256 + u" url="_s
               + updater::redactUrl(release.package.url));
    // upgradeLog above has filled `_updatesDir`; on a first run the directory would still be empty
    // before that call.
    updater::DownloadManager &manager = updater::DownloadManager::forDir(_updatesDir);
    const auto &texts = l10n::appLocalizations();
    // After a cancel or an installation that did not start, a mandatory update returns to its
    // prompt, while an optional one simply ends.
    const auto repeat = [](const UpdateDecision &current) -> std::optional<PendingUpdateAction> {
        if (!current.mandatory) {
            return std::nullopt;
        }
        return PendingUpdateAction{PendingUpdateAction::Kind::repeatPrompt, current};
    };

    // Each pass is one download attempt. The end of a pass may replace `release` and `decision`,
    // so the prompt options are worked out anew at the top.
    while (true) {
        const auto options =
            updater::updatePromptOptions(decision.fallbackUrl, decision.mandatory, release.package.url);
        // The attempt's state holder, watched by the progress dialog.
        auto holder = std::make_unique<updater::UpdateProgressModel>(updater::updateVersionLabel(release));
        holder->setCancelAction([&manager] { manager.cancel(); });
        std::shared_ptr<pannel::DialogHandle> dialog;
        if (_hooks.dialogs) {
            // The dialog gets a plain pointer to the holder, so the holder must not be destroyed
            // before the dialog has closed.
            dialog = _hooks.dialogs->showModal(updater::updateProgressDialog, holder.get());
        }
        // Without a dialog the download still runs, just with no progress to see.
        if (dialog) {
            // The holder is also the context of the connection, so its destruction ends the
            // connection and releases the dialog handle the lambda keeps.
            QObject::connect(holder.get(), &updater::UpdateProgressModel::closeRequested, holder.get(),
                             [dialog] { dialog->close(); });
        }
        // The manager may still hold the callback when the holder is gone; the guarded pointer
        // turns null then and a late report is ignored.
        QPointer<updater::UpdateProgressModel> watched(holder.get());
        auto fetch = manager.fetchPackage(
            [watched](const updater::UpdateFlowState &state) {
            if (watched) {
                watched->setState(state);
            }
            },
            release);
        const updater::UpdateFlowState result = co_await std::move(fetch);
        // Waits until the dialog is really closed, as it still uses the holder that is destroyed
        // next.
        if (dialog) {
            auto closed = dialog->closed();
            co_await std::move(closed);
        }
        holder.reset();
        log->write(u"download -> "_s + updater::flowStateTypeName(result));

        if (const auto *ready = std::get_if<updater::UpdateFlowReady>(&result)) {
            auto install = installDesktopFlow(ready->path, release);
            // True means the installer took over or the user chose to open the folder, so nothing
            // more is asked. False means the user backed out or the launch failed.
            if (co_await std::move(install)) {
                co_return std::nullopt;
            }
            co_return repeat(decision);
        }
        // A result that is not ready has to be a failure here: std::get throws for any other
        // state.
        const auto reason = std::get<updater::UpdateFlowFailed>(result).reason;
        // The user's own cancel is not reported as an error and offers no retry message.
        if (reason == UpdateFailReason::cancelled) {
            co_return repeat(decision);
        }
        log->write(u"download failed: "_s + updater::failReasonName(reason) + u" (manualExit="_s
                   + flag(options.hasManualUrl) + u")"_s);
        auto ask = _askUpdate(UpdateMessage{
            .title = texts.discoverNewVersion(),
            .text = texts.updateFailedTip() + u"\n"_s + failReasonText(reason),
            .confirmAction = retryAction,
            .secondAction = options.hasManualUrl ? std::optional<QString>(redownloadAction) : std::nullopt,
            .cancelable = options.dismissible,
            .dismissible = options.dismissible,
        });
        const std::optional<QString> answer = co_await std::move(ask);
        // Only an explicit retry goes on; closing the message or taking the link ends the flow.
        if (answer != retryAction) {
            if (answer == redownloadAction && options.hasManualUrl) {
                _openUpdateLink(QUrl(options.manualUrl));
            }
            co_return std::nullopt;
        }
        // The release is looked up again before the retry, since its address may have changed or
        // another decision may apply by now.
        auto refresh = checkForRetryRefresh();
        const std::optional<UpdateDecision> fresh = co_await std::move(refresh);
        const updater::RetryRefreshOutcome outcome = updater::retryRefreshOutcome(release, fresh);
        // The fresh decision goes back to the caller instead of being shown here, as the hosts of
        // the old release are still registered.
        if (outcome.kind == updater::RetryRefreshOutcome::Kind::abortRetry) {
            log->write(u"release changed during retry -> "_s + updater::decisionKindName(outcome.decision->kind));
            co_return PendingUpdateAction{PendingUpdateAction::Kind::newDecision, *outcome.decision};
        }
        if (*outcome.update != release) {
            log->write(u"retry with refreshed package url build="_s + QString::number(outcome.update->build)
                       + u" url="_s + updater::redactUrl(outcome.update->package.url));
            // True limits the setup to the case where the refreshed address brings a host that is
            // not yet in the list.
            auto again = applyUpdateBypass(*outcome.update, true);
            co_await std::move(again);
        }
        release = *outcome.update;
        // Without a new decision the earlier one stays, and with it the mandatory flag and the
        // fallback link.
        if (outcome.decision) {
            decision = *outcome.decision;
        }
    }
}

// The arguments are taken by value because the coroutine is suspended in several places and must
// own them across each wait.
QCoro::Task<bool> UpdateFlow::installDesktopFlow(QString packagePath, AppUpdateInfo update)
{
    const auto &texts = l10n::appLocalizations();
    auto ask = _askUpdate(UpdateMessage{.title = texts.updateReadyTitle(),
                                        .text = texts.updateReadyTip(),
                                        .confirmAction = installAction,
                                        .cancelable = true});
    if (co_await std::move(ask) != installAction) {
        co_return false;
    }
    auto open = upgradeLog();
    const updater::UpdateLog *log = co_await std::move(open);
    // Outside an application bundle (a plain build tree) there is nothing
    // to replace: the user installs by hand, as with a read-only directory.
    const auto paths = updater::InstallPaths::fromExecutable(_executablePath());
    // The first test guards the second: without install paths there is no directory to look at.
    if (!paths || !updater::DesktopInstaller::isDirWritable(paths->installDir)) {
        log->write(paths ? u"install dir not writable: "_s + updater::redactPath(paths->installDir)
                         : u"no install dir: not running from an application bundle"_s);
        auto manual = _askUpdate(UpdateMessage{.title = texts.updateReadyTitle(),
                                               .text = texts.macManualUpdateTip(),
                                               .confirmAction = openFolderAction,
                                               .cancelable = true});
        // Opening the folder counts as handled, so a mandatory update does not prompt again over
        // the folder window; cancelling returns false.
        const bool openFolder = co_await std::move(manual) == openFolderAction;
        if (openFolder) {
            // absolutePath gives the directory that holds the package, so the folder opens and not
            // the package file.
            _openUpdateLink(QUrl::fromLocalFile(QFileInfo(packagePath).absolutePath()));
        }
        co_return openFolder;
    }

    // Declared outside the try block because the failure message has to be awaited, which a catch
    // block does not allow.
    bool started = false;
    try {
        log->write(u"handoff to updater: "_s + QString::number(state().buildNumber()) + u" -> "_s
                   + QString::number(update.build) + u" installDir="_s + updater::redactPath(paths->installDir)
                   + u" exe="_s + paths->bundleName);
        const updater::DesktopInstaller installer(_updatesDir);
        // Written before the launch, so that the manifest is in place when the updater starts.
        installer.writeInstallManifest({.bundleName = paths->bundleName,
                                        .fromBuild = state().buildNumber(),
                                        .installDir = paths->installDir,
                                        .packagePath = packagePath,
                                        .update = update,
                                        .processNames = {paths->processName}});
        QString program = paths->updaterProgram;
        // The installed updater is preferred. If it is missing, a copy is taken from the
        // downloaded package; if that gives nothing, the launch is tried with the first path and
        // its result decides.
        if (!QFileInfo::exists(program)) {
            auto extract = installer.extractUpdaterFromZip(packagePath);
            if (const std::optional<QString> copied = co_await std::move(extract)) {
                program = *copied;
            }
        }
        started = installer.launchUpdater(program);
    } catch (...) {
        common::commonPrint().log(u"update hand-off failed: "_s + common::errorText(std::current_exception()),
                                  LogLevel::warning);
        started = false;
    }
    // The app keeps running when the launch failed; the user learns of it and the caller gets
    // false.
    if (!started) {
        auto failed = _askUpdate(UpdateMessage{
            .title = texts.tip(), .text = texts.installFailedTip(), .confirmAction = okAction, .cancelable = true});
        (void)co_await std::move(failed);
        co_return false;
    }
    // Reached only when the updater was started, since leaving earlier would close the app with
    // nothing to replace it.
    auto exit = _hooks.exitForUpdate();
    co_await std::move(exit);
    co_return true;
}

// --- The next start --------------------------------------------------------

QCoro::Task<void> UpdateFlow::writeUpdateHealthyMarker()
{
    try {
        const qint64 build = state().buildNumber();
        // The marker vouches for a start that works, so it needs a connected core and a build
        // number of at least 1; a build of 0 writes nothing.
        if (providers::container().read(providers::coreStatusProvider) != CoreStatus::connected || build < 1) {
            co_return;
        }
        auto resolve = updater::resolveUpdateLogDir();
        const QString updatesDir = co_await std::move(resolve);
        updater::DesktopInstaller::writeHealthyMarker(updatesDir, build);
    } catch (...) {
        // Without a marker the installer rolls the update back.
    }
}

QCoro::Task<QString> UpdateFlow::_manualLinkFromCheck()
{
    auto refresh = checkForRetryRefresh();
    const std::optional<UpdateDecision> decision = co_await std::move(refresh);
    // No decision or a failed check gives no link. Other kinds, even up to date, may still carry a
    // fallback address.
    if (!decision || decision->kind == UpdateDecisionKind::error) {
        co_return QString();
    }
    // Only a web address counts: anything else would reach the system's
    // default handler unchecked.
    co_return updater::updatePromptOptions(decision->fallbackUrl, false, QString()).manualUrl;
}

// Returns true when the result was reported to the user or treated as a failure, which makes
// startUpdateChecks leave out its own check.
QCoro::Task<bool> UpdateFlow::surfaceUpdaterResult(QString updatesDir)
{
    try {
        const std::optional<updater::UpdaterResult> result = updater::DesktopInstaller::consumeUpdateResult(updatesDir);
        if (!result) {
            co_return false;
        }
        auto open = upgradeLog();
        const updater::UpdateLog *log = co_await std::move(open);
        log->write(u"updater last result: "_s + result->status + u" (build "_s + buildText(result->build) + u")"_s);
        if (result->status == reinstallRequiredStatus) {
            // False lets the start check run, as the message could not be shown.
            if (!_updateViewReady()) {
                co_return false;
            }
            auto check = _manualLinkFromCheck();
            const QString link = co_await std::move(check);
            auto ask = _askUpdate(linkMessage(l10n::appLocalizations().reinstallRequiredTip(), !link.isEmpty()));
            if (co_await std::move(ask) == redownloadAction && !link.isEmpty()) {
                _openUpdateLink(QUrl(link));
            }
            co_return true;
        }
        // Statuses outside the list fall through to false, so the usual start check follows them.
        if (isFailureStatus(result->status)) {
            auto failure = surfaceUpdaterFailure(result->status, result->build);
            co_return co_await std::move(failure);
        }
    } catch (...) {
        common::commonPrint().log(u"updater result: "_s + common::errorText(std::current_exception()),
                                  LogLevel::warning);
    }
    // Also reached after an exception: the result counts as not reported and the start check goes
    // on.
    co_return false;
}

QCoro::Task<bool> UpdateFlow::surfaceUpdaterFailure(QString status, std::optional<qint64> build)
{
    try {
        common::commonPrint().log(u"updater reported failure: "_s + status + u" (build "_s + buildText(build) + u")"_s,
                                  LogLevel::warning);
        // The link is fetched before the build is deferred or skipped, so those marks cannot
        // influence this check.
        auto check = _manualLinkFromCheck();
        const QString link = co_await std::move(check);
        // Without the result's own build nothing is deferred or skipped:
        // whatever the check offers now is not the build that failed.
        auto ask = updater::appUpdateCoordinator();
        updater::UpdateCoordinator *coordinator = co_await std::move(ask);
        if (build && coordinator) {
            auto defer = coordinator->deferBuild(*build);
            co_await std::move(defer);
            // The build is deferred after each of these failures; a status for which another
            // automatic try is to stop also gets it skipped.
            if (updater::stopsAutoRetry(status)) {
                auto skip = coordinator->skipBuild(*build);
                co_await std::move(skip);
            }
        }
        // Only the message depends on the view; the build has been deferred or skipped by now even
        // if no dialog can appear.
        if (_updateViewReady()) {
            auto shown = _askUpdate(linkMessage(l10n::appLocalizations().updateFailedTip(), !link.isEmpty()));
            if (co_await std::move(shown) == redownloadAction && !link.isEmpty()) {
                _openUpdateLink(QUrl(link));
            }
        }
    } catch (...) {
        common::commonPrint().log(u"updater failure report: "_s + common::errorText(std::current_exception()),
                                  LogLevel::warning);
    }
    // True even if no dialog was shown or a step threw, so a failed update is not followed at once
    // by the start check.
    co_return true;
}

} // namespace app
