// Profiles and subscription sync: profiles added from an address (one
// download per address in flight), the replacement of older subscription
// profiles, updates by hand and on the 1200 s timer, deletion with the
// profile's files, and the signed-in account's subscription as a profile.
#include <algorithm>
#include <exception>
#include <memory>

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QUrl>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/exceptions.h"
#include "common/preferences.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "core/profile_extension.h"
#include "core/worker_task.h"
#include "l10n/l10n.h"
#include "models/date_time.h"
#include "pannel/subscription_sync.h"
#include "providers/profile_download.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace app {

using controller_parts::state;

namespace {

// The path of the subscription profile addresses on the panel.
const QString subscribePath = u"/api/v1/client/subscribe"_s;

// Why a profile could not be added, for the user and for the relogin prompt.
struct AddFailure
{
    QString text;
    // The address answered that the access was refused (401 or 403).
    bool refused = false;
};

// A failed download in the user's language: what went wrong, with the HTTP
// status and the host where they tell the user something. Never the address
// itself (a subscription's carries its token).
AddFailure addFailureOf(const std::exception_ptr &failure, const QString &url)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Strict parsing gives an empty host for a malformed address, so the sentences below may have
    // no host to name.
    const QString host = QUrl(url, QUrl::StrictMode).host();
    try {
        // Thrown again so that the catch clauses can sort it by type. The first matching clause
        // wins, so the narrow types have to stay above std::exception.
        std::rethrow_exception(failure);
    } catch (const common::NetworkException &error) {
        using Kind = common::NetworkException::Kind;
        switch (error.kind()) {
        case Kind::badResponse:
            // A status of 403 gives a sentence with "403" and refused true; 500 gives the same
            // sentence with its own number and refused false, so no sign-in is asked for.
            return AddFailure{.text = texts.profileAddFailedStatus(QString::number(error.statusCode()), host),
                              .refused = error.statusCode() == 401 || error.statusCode() == 403};
        case Kind::connection:
            return AddFailure{.text = texts.profileAddFailedUnreachable(host)};
        case Kind::timeout:
            return AddFailure{.text = texts.profileAddFailedTimeout(host)};
        case Kind::tooLarge:
            return AddFailure{.text = texts.profileAddFailedTooLarge()};
        // Leaves the switch for the general sentence below, which carries the exception's own
        // message.
        case Kind::cancelled:
            break;
        }
        return AddFailure{.text = texts.profileAddFailed(error.message())};
    } catch (const common::Error &error) {
        return AddFailure{.text = texts.profileAddFailed(error.message())};
    } catch (const std::exception &error) {
        return AddFailure{.text = texts.profileAddFailed(QString::fromUtf8(error.what()))};
    } catch (...) {
        // Something thrown that is not a std::exception has no text to show, so the sentence is
        // built with an empty reason.
        return AddFailure{.text = texts.profileAddFailed(QString())};
    }
}

// Downloads a new profile; a failure is passed on as the user's sentence,
// and whether the access was refused is left in `refused`. With
// `showsProgress` the bytes received go to profileDownloadProvider while it
// runs.
QCoro::Task<models::Profile> downloadNewProfile(models::Profile fresh, std::shared_ptr<bool> refused,
                                                bool showsProgress)
{
    std::exception_ptr failure;
    common::DownloadProgress progress;
    if (showsProgress) {
        // Set before the first bytes arrive, so a started download can be told from none, which is
        // the empty optional.
        providers::notifier(providers::profileDownloadProvider)->setValue(providers::ProfileDownloadProgress{});
        // A total that is zero or negative is passed on as -1: 2048 of 0 becomes 2048 of -1, while
        // 2048 of 4096 stays as it is. Readers then have one value for an unknown size.
        progress = [](qint64 received, qint64 total) {
            providers::notifier(providers::profileDownloadProvider)
                ->setValue(providers::ProfileDownloadProgress{.received = received, .total = total > 0 ? total : -1});
        };
    }
    // Whatever way the download ends, its progress is no longer shown.
    const auto clearProgress = qScopeGuard([showsProgress] {
        // A download without progress must not touch the value: one for another address may be
        // running at the same time and showing its own.
        if (showsProgress) {
            providers::notifier(providers::profileDownloadProvider)->setValue(std::nullopt);
        }
    });
    try {
        auto download = core::ProfileExtension::update(fresh, std::nullopt, std::move(progress));
        co_return co_await std::move(download);
    } catch (...) {
        failure = std::current_exception();
    }
    const AddFailure described = addFailureOf(failure, fresh.url());
    *refused = described.refused;
    // The exception carries nothing but the sentence, and the caller's safeRun turns it into an
    // empty result. That is why the refusal is written to the shared flag before this throw.
    throw common::Error(described.text);
}

} // namespace

QString subscriptionProfileUrl(const QString &panelBaseUrl, const QString &token)
{
    // One builder of the address for the controller and the account state.
    return pannel::subscriptionProfileUrl(panelBaseUrl, token);
}

// The two counters are added before the comparison with transferEnable: u of 300 and d of 700 go
// in as 1000. The time is a parameter, so the outcome depends on the arguments alone.
SubscriptionUsability subscriptionUsability(const SubscriptionSnapshot &subscription, qint64 nowMs)
{
    return pannel::subscriptionUsability(subscription.u + subscription.d, subscription.transferEnable,
                                         subscription.expiredAt, nowMs);
}

bool AppController::isSubscriptionValid(const SubscriptionSnapshot &subscription)
{
    // Anything but usable counts as invalid here; a caller that needs the reason has to ask
    // subscriptionUsability itself.
    return subscriptionUsability(subscription, common::scheduler().nowMs()) == SubscriptionUsability::usable;
}

bool AppController::isTrialSubscription(const SubscriptionSnapshot &subscription)
{
    return pannel::isTrialPlanName(subscription.planName);
}

// Gives a host to compare with those of profile addresses. Text without a scheme is taken as a
// host already and returned as it stands; a full address is parsed strictly and its host lowered,
// or gives nothing when it is malformed.
std::optional<QString> AppController::_hostOf(const QString &text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (!text.contains(u"://"_s)) {
        return text;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url.host().toLower();
}

std::vector<models::Profile> AppController::_profilesToReplace(const models::Profile &profile,
                                                               const models::ImmutableList<models::Profile> &profiles,
                                                               ReplaceScope scope) const
{
    std::vector<models::Profile> selected;
    if (scope == ReplaceScope::none) {
        return selected;
    }
    std::optional<QString> panelHost;
    if (scope == ReplaceScope::subscriptionOnly) {
        panelHost = _hostOf(state().panelBaseUrl());
        // The panelBaseUrl hook is asked only when the address in the state yields no host.
        if (!panelHost && _options.panelBaseUrl) {
            panelHost = _hostOf(_options.panelBaseUrl());
        }
        // With no panel host known, subscription profiles cannot be told from the user's own, so
        // none is chosen for deletion.
        if (!panelHost) {
            return selected;
        }
    }
    for (const models::Profile &other : profiles) {
        // Compared by id, not by address: an older profile with the same address is still
        // replaced, while the new one can never select itself.
        if (other.id() == profile.id()) {
            continue;
        }
        if (scope == ReplaceScope::subscriptionOnly) {
            const QUrl url(other.url(), QUrl::StrictMode);
            // The path is compared by its end, so a panel served below a prefix matches too. The
            // query is not part of the path, so a profile made with an earlier token is still
            // found and replaced.
            if (!url.isValid() || url.host().toLower() != *panelHost || !url.path().endsWith(subscribePath)) {
                continue;
            }
        }
        selected.push_back(other);
    }
    return selected;
}

QString AppController::_newProfileId()
{
    // Two profiles made in the same millisecond (or one made while the clock
    // stepped back) must not share an id, and so a file.
    qint64 candidate = std::max(common::scheduler().nowMs(), _lastProfileId + 1);
    const models::ImmutableList<models::Profile> profiles = providers::read(providers::profilesProvider);
    // With the clock at 1000 and the last id 1000, the candidate starts at 1001; if a stored
    // profile already has 1001, it becomes 1002.
    while (models::ProfilesExt::getProfile(profiles, QString::number(candidate))) {
        ++candidate;
    }
    // Remembered before the download, so an id is not handed out again even if its profile is
    // never added.
    _lastProfileId = candidate;
    return QString::number(candidate);
}

QCoro::Task<bool> AppController::addProfileFormURL(QString url, AddProfileOptions options)
{
    // Jobs are keyed by the address alone. A second call for an address in flight shares the first
    // job's result, and its own options start nothing new.
    auto job = _pendingUrlJobs.run(url, [this, url, options] { return _addProfileJob(url, options); });
    co_return co_await std::move(job);
}

QCoro::Task<bool> AppController::_addProfileJob(QString url, AddProfileOptions options)
{
    // The navigate option governs the visible part as a whole: going back to the first page, the
    // loading state, the progress and the profiles page at the end.
    if (options.navigate && _options.popToFirstRoute) {
        _options.popToFirstRoute();
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const models::Profile fresh = models::Profile::normal(url).copyWith({.id = _newProfileId()});
    auto refused = std::make_shared<bool>(false);
    const bool showsProgress = options.navigate;
    auto download =
        safeRun([fresh, refused, showsProgress] { return downloadNewProfile(fresh, refused, showsProgress); },
                {.title = texts.add() + texts.profile(), .needLoading = options.navigate});
    // An empty result stands for a failed download; the flag in refused then tells whether access
    // was denied.
    const std::optional<models::Profile> profile = co_await std::move(download);
    // Comes before the result is checked, so the user lands on the profiles page after a failure
    // as well.
    if (options.navigate) {
        toProfiles();
    }
    if (!profile) {
        // Only an address that refused the access asks to sign in again: a
        // panel out of reach is not cured by signing in.
        if (options.showReloginOnFail && *refused) {
            auto prompt = showReloginPromptIfNeeded(texts.reloginAddFailed());
            co_await std::move(prompt);
        }
        co_return false;
    }
    // The new profile becomes the current one before any profile it replaces
    // goes, so a running proxy always has a profile and is never stopped.
    const models::ImmutableList<models::Profile> before = providers::read(providers::profilesProvider);
    // Has to be worked out before addProfile: afterwards the address would be found in the list
    // every time and the notice would always say updated.
    const bool known =
        std::any_of(before.begin(), before.end(), [&url](const models::Profile &other) { return other.url() == url; });
    // Chosen from the list as it was before the addition, and copied, so the deletions below do
    // not disturb the loop.
    const std::vector<models::Profile> replaced = _profilesToReplace(*profile, before, options.replace);
    addProfile(*profile);
    for (const models::Profile &old : replaced) {
        auto remove = deleteProfile(old.id());
        co_await std::move(remove);
    }
    if (options.confirm) {
        state().showNotifier(known ? texts.profileUpdated() : texts.profileAdded());
    }
    co_return true;
}

void AppController::addProfile(const models::Profile &profile)
{
    // Stored first and made current second, so whoever reacts to the new current id can already
    // find its profile.
    providers::notifier(providers::profilesProvider)->setProfile(profile);
    providers::notifier(providers::currentProfileIdProvider)->setValue(profile.id());
}

void AppController::toProfiles()
{
    toPage(PageLabel::profiles);
}

void AppController::toPage(PageLabel label)
{
    providers::notifier(providers::currentPageLabelProvider)->setValue(label);
}

// Deleting a profile that is not current changes nothing else. For the current one the first
// remaining profile takes over: of A, B and C with B current, deleting B makes A current. When
// none remains, the current id is cleared and the run is stopped.
QCoro::Task<void> AppController::deleteProfile(QString id)
{
    providers::notifier(providers::profilesProvider)->deleteProfileById(id);
    // The entry leaves the list at once while the files are removed in the background, so a slow
    // disk or core does not hold up the caller.
    common::detach(clearEffect(id));
    if (providers::read(providers::currentProfileIdProvider) != std::optional<QString>(id)) {
        co_return;
    }
    const models::ImmutableList<models::Profile> remaining = providers::read(providers::profilesProvider);
    if (!remaining.empty()) {
        providers::notifier(providers::currentProfileIdProvider)->setValue(remaining[0].id());
        co_return;
    }
    providers::notifier(providers::currentProfileIdProvider)->setValue(std::nullopt);
    // Started and not awaited: when deleteProfile returns, the run may still be stopping.
    common::detach(safeRun([this] { return updateStatus(false); }));
}

// Walks a copy of the list, since each deletion changes the stored one. The current id moves on
// whenever its profile goes, and the last deletion ends the run.
QCoro::Task<void> AppController::deleteAllProfiles()
{
    const models::ImmutableList<models::Profile> profiles = providers::read(providers::profilesProvider);
    for (const models::Profile &profile : profiles) {
        auto remove = deleteProfile(profile.id());
        co_await std::move(remove);
    }
}

QCoro::Task<void> AppController::clearEffect(QString id)
{
    // Started without being awaited: a failure is logged, never passed on.
    try {
        auto profilePath = common::appPath().getProfilePath(id);
        const QString file = co_await std::move(profilePath);
        // File access is kept off the calling thread, and the path is captured by value for the
        // worker. A file that does not exist counts as deleted.
        auto remove = core::runOnWorker([file] { return !QFile::exists(file) || QFile::remove(file); });
        // A profile file that cannot be deleted is only logged, so the providers directory is
        // still dealt with.
        if (!co_await std::move(remove)) {
            common::commonPrint().log(u"Cannot delete the profile file of "_s + id, LogLevel::warning);
        }
        auto providersPath = common::appPath().getProvidersDirPath(id);
        const QString directory = co_await std::move(providersPath);
        // The directory is removed through the core rather than by the application itself.
        auto deletion = core::coreController().deleteFile(directory);
        co_await std::move(deletion);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"Deleting the files of profile "_s + id + u" failed: "_s
                                      + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
}

// A failed download is thrown to the caller and leaves the stored profile as it was.
QCoro::Task<void> AppController::updateProfile(models::Profile profile)
{
    auto download = core::ProfileExtension::update(profile);
    const models::Profile updated = co_await std::move(download);
    // The result is stored first, and the current id is read only after the download, so a switch
    // made meanwhile counts. Profiles that are not current are stored without touching the core.
    if (_storeDownloaded(updated)
        && providers::read(providers::currentProfileIdProvider) == std::optional<QString>(updated.id())) {
        applyProfileDebounce(true);
    }
}

bool AppController::_storeDownloaded(const models::Profile &downloaded)
{
    // What the download brought goes onto the profile as it is stored now:
    // changes made while it ran are kept, and a profile deleted meanwhile is
    // not brought back (nor its file).
    const std::optional<models::Profile> current =
        models::ProfilesExt::getProfile(providers::read(providers::profilesProvider), downloaded.id());
    if (!current) {
        common::detach(clearEffect(downloaded.id()));
        return false;
    }
    // Just these three fields are taken from the download; selections, folded groups and other
    // settings stay as stored. A label the profile already has wins over the downloaded one.
    setProfile(current->copyWith({
        .label = current->label() ? current->label() : downloaded.label(),
        .lastUpdateDate = downloaded.lastUpdateDate(),
        .subscriptionInfo = downloaded.subscriptionInfo(),
    }));
    return true;
}

bool AppController::isProfileDue(const models::Profile &profile, qint64 nowMs)
{
    if (!profile.autoUpdate() || profile.url().isEmpty()) {
        return false;
    }
    // A profile never downloaded has no date to count from and is due at once.
    if (!profile.lastUpdateDate()) {
        return true;
    }
    const qint64 dueMs = profile.lastUpdateDate()->millisecondsSinceEpoch()
                         + std::chrono::duration_cast<std::chrono::milliseconds>(profile.autoUpdateDuration()).count();
    // Strictly earlier: last updated at 1,000,000 ms with a duration of one hour, it falls due at
    // 4,600,000 ms, so it is not updated at that very millisecond but from 4,600,001 on.
    return dueMs < nowMs;
}

// Goes through a copy of the list, one download at a time. The clock is read again for each
// profile because earlier downloads take time, and one failure does not keep the others from being
// updated.
QCoro::Task<void> AppController::autoUpdateProfiles()
{
    const models::ImmutableList<models::Profile> profiles = providers::read(providers::profilesProvider);
    for (const models::Profile &profile : profiles) {
        if (!isProfileDue(profile, common::scheduler().nowMs())) {
            continue;
        }
        try {
            auto update = updateProfile(profile);
            co_await std::move(update);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"Updating profile "_s + profile.id() + u" failed: "_s
                                          + QString::fromUtf8(error.what()),
                                      LogLevel::warning);
        }
    }
}

// Starting again replaces the earlier timer. The function given is asked before each pass, not
// once here, and an empty one means that no pass is skipped.
void AppController::startProfileAutoUpdate(std::function<bool()> skipPass)
{
    stopProfileAutoUpdate();
    _skipAutoUpdatePass = std::move(skipPass);
    _armProfileAutoUpdate();
}

void AppController::stopProfileAutoUpdate()
{
    if (_autoUpdateTimer) {
        _autoUpdateTimer->cancel();
        // The reset is also the signal to a pass under way: it finds no timer when it ends and
        // does not arm the next one.
        _autoUpdateTimer.reset();
    }
}

void AppController::_armProfileAutoUpdate()
{
    // A single shot, so the first pass comes one interval after the start, not at once; init runs
    // its own update for that.
    _autoUpdateTimer = common::scheduler().singleShot(profileAutoUpdateInterval, [this] {
        // The controller is handed over as a parameter, which the coroutine frame keeps, instead
        // of a capture that would be gone after the first suspension.
        common::detach([](AppController *self) -> QCoro::Task<void> {
            if (!self->_skipAutoUpdatePass || !self->_skipAutoUpdatePass()) {
                auto pass = self->autoUpdateProfiles();
                co_await std::move(pass);
            }
            // The next pass is armed only after this one, so two never overlap.
            if (self->_autoUpdateTimer) {
                self->_armProfileAutoUpdate();
            }
        }(this));
    });
}

// Someone signed out, or with a subscription that is not usable, gets a quiet false: signing in
// again would not help. Missing subscription data, an empty token and an unknown panel address
// lead to the sign-in prompt.
QCoro::Task<bool> AppController::autoAddProfileFromURL()
{
    if (!state().isLoggedIn()) {
        co_return false;
    }
    const std::optional<SubscriptionSnapshot> subscription =
        _options.userSubscribe ? _options.userSubscribe() : std::nullopt;
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (!subscription) {
        auto prompt = showReloginPromptIfNeeded(texts.reloginNotLoaded());
        co_await std::move(prompt);
        co_return false;
    }
    if (!isSubscriptionValid(*subscription)) {
        co_return false;
    }
    // The token is checked first, so with both token and panel address missing the user reads
    // about the subscription.
    const QString message = subscription->token.isEmpty()      ? texts.reloginBadSubscription()
                            : state().panelBaseUrl().isEmpty() ? texts.reloginNoPanel()
                                                               : QString();
    if (!message.isEmpty()) {
        auto prompt = showReloginPromptIfNeeded(message);
        co_await std::move(prompt);
        co_return false;
    }
    auto add = addProfileFormURL(subscriptionProfileUrl(state().panelBaseUrl(), subscription->token),
                                 {.replace = ReplaceScope::subscriptionOnly, .showReloginOnFail = true});
    const bool added = co_await std::move(add);
    // The plan is recorded only once its profile is in place; recording it earlier would mark a
    // plan as synced after a failed download.
    if (added) {
        auto record = recordSyncedPlanId(subscription->planId);
        co_await std::move(record);
    } else if (_options.reportProfileFetchFailure) {
        try {
            // Called for a failed add only; the early returns above do not report.
            _options.reportProfileFetchFailure();
        } catch (const std::exception &) {
            // The report is a courtesy to the first-connection state.
        }
    }
    co_return added;
}

QCoro::Task<bool> AppController::replaceProfileFromSubscription(SubscriptionSnapshot subscription)
{
    // One replacement at a time: a second one while it runs gets its outcome.
    auto job = _pendingSubscriptionReplace.run([this, subscription] { return _replaceFromSubscription(subscription); });
    co_return co_await std::move(job);
}

QCoro::Task<bool> AppController::_replaceFromSubscription(SubscriptionSnapshot subscription)
{
    // Runs without page changes, loading state or progress, and a refusal does not ask for the
    // sign-in prompt here: the caller gets false and decides.
    auto add = addProfileFormURL(subscriptionProfileUrl(state().panelBaseUrl(), subscription.token),
                                 {.navigate = false, .replace = ReplaceScope::subscriptionOnly});
    const bool added = co_await std::move(add);
    if (added) {
        auto record = recordSyncedPlanId(subscription.planId);
        co_await std::move(record);
    }
    co_return added;
}

QCoro::Task<void> AppController::recordSyncedPlanId(qint64 planId)
{
    // A plan id of 0 is not recorded, so the one saved before stays in place.
    if (planId == 0) {
        co_return;
    }
    auto save =
        common::preferences().saveStringByKey(common::preference_keys::lastSyncedPlanId, QString::number(planId));
    co_await std::move(save);
}

QCoro::Task<void> AppController::showReloginPromptIfNeeded(QString message)
{
    // The flag is set after these checks, so a call made while signed out, or without a prompt
    // hook, does not use up the one prompt.
    if (_reloginPromptShown || !state().isLoggedIn() || !_options.showReloginPrompt) {
        co_return;
    }
    // Set before the dialog is awaited: a second failure arriving while it is open would otherwise
    // open another.
    _reloginPromptShown = true;
    auto dialog = _options.showReloginPrompt(message);
    if (co_await std::move(dialog)) {
        toPage(PageLabel::userInfo);
    }
}

void AppController::resetReloginPrompt()
{
    // From here on the next failure may prompt again; without this call the prompt appears once in
    // the controller's life.
    _reloginPromptShown = false;
}

} // namespace app
