/*
 * Decides whether a release is offered to this device and repeats that check on a timer. A check
 * fetches or revalidates the server's answer, caches it with its ETag in the preferences, and
 * passes it with freshly loaded preferences to decideUpdate, a function without side effects. The
 * periodic schedule is a chain of single-shot timers guarded by a generation number, so a stopped
 * chain cannot arm itself again. AppUpdateChecks builds the one coordinator on first demand and
 * shares it among its callers until stop().
 */
#include "update_coordinator.h"

#include <QtCore/QDir>

#include "common/app_path.h"
#include "common/common_print.h"
#include "core/global_state.h"
#include "updater/updater_constants.h"

namespace updater {

// Only the low byte of each UTF-16 unit enters the hash, so characters that differ just in the
// high byte hash alike. The unsigned product wraps modulo 2^32.
std::uint32_t fnv1a32(const QString &text)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (const QChar unit : text) {
        hash ^= static_cast<std::uint32_t>(unit.unicode() & 0xFFu);
        hash *= 0x01000193u;
    }
    return hash;
}

// Gives 0 to 99, the same for a device and release each time. The release id is part of the text,
// so a device is not tied to one bucket for all releases.
int rolloutBucket(const QString &deviceId, qint64 releaseId)
{
    return static_cast<int>(fnv1a32(deviceId + u":"_s + QString::number(releaseId)) % 100u);
}

UpdateDecision decideUpdate(const UpdateCheckResponse &response, const UpdaterPrefs &prefs,
                            const DecisionInputs &inputs)
{
    UpdateDecision decision;
    decision.fallbackUrl = response.fallbackUrl;
    const auto &release = response.update;
    if (!release || release->build <= inputs.currentBuild) {
        decision.kind = UpdateDecisionKind::upToDate;
        return decision;
    }
    decision.update = release;
    // A release can become mandatory for old builds only: build 120 with a minimum of 125 must
    // update, build 125 need not.
    const bool mandatory = release->mandatory || inputs.currentBuild < release->minSupportedBuild;
    if (inputs.manual || mandatory) {
        decision.kind = UpdateDecisionKind::available;
        decision.mandatory = mandatory;
    } else if (rolloutBucket(prefs.deviceId, release->releaseId) >= release->rollout) {
        // A rollout of 25 lets buckets 0 to 24 through and holds 25 to 99; 0 holds everyone and
        // 100 nobody. Manual and mandatory checks never get here, so rollout, skip and cooldown do
        // not hold them back.
        decision.kind = UpdateDecisionKind::heldByRollout;
    } else if (release->build == prefs.skippedBuild) {
        decision.kind = UpdateDecisionKind::skippedByUser;
    } else if (release->build == inputs.sessionDismissedBuild
               || (release->build == prefs.failureCooldownBuild && inputs.nowMs < prefs.failureCooldownUntilMs)) {
        decision.kind = UpdateDecisionKind::deferredByUser;
    } else {
        decision.kind = UpdateDecisionKind::available;
    }
    return decision;
}

UpdateCoordinator::UpdateCoordinator(Options options)
    : _fetch(std::move(options.fetch)),
      _prefs(std::move(options.prefs)),
      _currentBuild(std::max<qint64>(1, options.currentBuild)),
      _target(std::move(options.target)),
      _clock(std::move(options.clock))
{
    if (!_clock) {
        _clock = [] { return common::scheduler().nowMs(); };
    }
}

UpdateCoordinator::~UpdateCoordinator()
{
    dispose();
}

UpdaterPrefs UpdateCoordinator::_loadPrefs() const
{
    // Unreadable preferences do not stop a check; it goes on with fresh ones.
    try {
        return _prefs->load();
    } catch (...) {
        return UpdaterPrefs::fresh();
    }
}

QCoro::Task<std::optional<UpdateCheckResponse>> UpdateCoordinator::_fetchAndCache()
{
    const UpdaterPrefs prefs = _loadPrefs();
    auto request = _fetch(UpdateFetchArgs{_target.platform, _target.arch, _currentBuild, updateChannel, prefs.etag});
    const UpdateFetchResult result = co_await std::move(request);
    if (result.statusCode == 304) {
        // A 304 is of use only with the answer it refers to; without that, check() reports an
        // error decision.
        if (!prefs.cachedResponse) {
            co_return std::nullopt;
        }
        co_return UpdateCheckResponse::parse(nlohmann::json::parse(prefs.cachedResponse->dump()));
    }
    if (result.statusCode != 200) {
        co_return std::nullopt;
    }
    // Parsed before anything is stored, so an answer that makes the parser throw leaves the old
    // ETag and cache in place. Both are then written in one update, as a later 304 for this ETag
    // must lead to this response.
    auto response = UpdateCheckResponse::parse(result.body.value_or(nlohmann::json()));
    const QString etag = result.etag;
    const auto cache = response.toCacheJson();
    (void)_prefs->update([&](const UpdaterPrefs &stored) {
        return stored.copyWith({.etag = etag, .cachedResponse = std::optional<nlohmann::ordered_json>(cache)});
    });
    co_return response;
}

QCoro::Task<UpdateDecision> UpdateCoordinator::check(bool manual)
{
    std::optional<UpdateCheckResponse> response;
    try {
        auto shared = _inFlight.run([this] { return _fetchAndCache(); });
        response = co_await std::move(shared);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"update check failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
        co_return UpdateDecision::errorDecision();
    }
    if (!response) {
        co_return UpdateDecision::errorDecision();
    }
    // Loaded again after the await, because a build may have been skipped or deferred while the
    // request ran.
    const UpdaterPrefs prefs = _loadPrefs();
    co_return decideUpdate(*response, prefs, DecisionInputs{_currentBuild, manual, _sessionDismissedBuild, _clock()});
}

// Replaces a running schedule. The first check comes one full interval later, and after dispose()
// the call does nothing.
void UpdateCoordinator::startPeriodic(DecisionCallback onDecision, Guard guard)
{
    if (_state->disposed) {
        return;
    }
    stopPeriodic();
    _onDecision = std::move(onDecision);
    _guard = std::move(guard);
    _state->stopped = false;
    _arm();
}

void UpdateCoordinator::_arm()
{
    const auto generation = _state->generation;
    _state->timer = common::scheduler().singleShot(periodicCheckInterval,
                                                   [this, generation] { common::detach(_fire(generation)); });
}

// One link of the chain. A missing, refusing or throwing guard skips this check but still arms the
// next timer.
QCoro::Task<void> UpdateCoordinator::_fire(std::uint64_t generation)
{
    const auto state = _state;
    state->timer.reset();
    bool wanted = false;
    try {
        wanted = _guard && _guard();
    } catch (...) {
        wanted = false;
    }
    if (wanted) {
        auto checking = check(false);
        const UpdateDecision decision = co_await std::move(checking);
        // The schedule may have been stopped or restarted during the await; its decision is then
        // dropped, and a restarted one already has its own timer.
        if (state->stopped || state->generation != generation) {
            co_return;
        }
        if (!state->disposed && _onDecision) {
            try {
                _onDecision(decision);
            } catch (...) {
                // A failing callback does not end the periodic checks.
            }
        }
    }
    // Tested again because the callback may itself stop or restart the schedule; arming regardless
    // would leave two chains running.
    if (!state->stopped && !state->disposed && state->generation == generation) {
        _arm();
    }
}

void UpdateCoordinator::stopPeriodic()
{
    _state->stopped = true;
    // Invalidates a check already under way, which cancelling the timer cannot reach.
    ++_state->generation;
    if (_state->timer) {
        _state->timer->cancel();
        _state->timer.reset();
    }
}

void UpdateCoordinator::dispose()
{
    _state->disposed = true;
    stopPeriodic();
}

// Holds back exactly this build; a release with another build number is offered again.
QCoro::Task<void> UpdateCoordinator::skipBuild(qint64 build)
{
    (void)_prefs->update([build](const UpdaterPrefs &p) { return p.copyWith({.skippedBuild = build}); });
    co_return;
}

QCoro::Task<void> UpdateCoordinator::deferBuild(qint64 build)
{
    // decideUpdate defers the build while the clock is below this time and offers it again once
    // the time is reached.
    const qint64 until = _clock() + failureCooldownMs;
    (void)_prefs->update([build, until](const UpdaterPrefs &p) {
        return p.copyWith({.failureCooldownBuild = build, .failureCooldownUntilMs = until});
    });
    co_return;
}

AppUpdateChecks::AppUpdateChecks() : AppUpdateChecks(Making{}) { }

AppUpdateChecks::AppUpdateChecks(Making making) : _making(std::move(making)) { }

AppUpdateChecks::~AppUpdateChecks() = default;

// The first caller builds the coordinator while later ones wait for the same result. A null from
// _make is kept for later calls, but an exception clears the slot so that the next call tries
// again.
QCoro::Task<UpdateCoordinator *> AppUpdateChecks::coordinator()
{
    if (_stopped) {
        co_return nullptr;
    }
    if (!_made) {
        _made.emplace();
        // This copy still reaches the waiting callers after `_made` is reset in the error path.
        auto done = *_made;
        UpdateCoordinator *made = nullptr;
        try {
            auto making = _make();
            made = co_await std::move(making);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"update checks unavailable: "_s + QString::fromUtf8(error.what()),
                                      LogLevel::warning);
            _made.reset();
            done.complete(nullptr);
            co_return nullptr;
        }
        // Waiters are released before the stop test, and each caller tests `_stopped` for itself,
        // since stop() may run during the await.
        done.complete(made);
        co_return _stopped ? nullptr : made;
    }
    auto pending = _made->future();
    UpdateCoordinator *made = co_await pending;
    co_return _stopped ? nullptr : made;
}

QCoro::Task<UpdateCoordinator *> AppUpdateChecks::_make()
{
    const auto target = _making.target ? _making.target() : std::nullopt;
    if (!target) {
        co_return nullptr;
    }
    const qint64 build = _making.build ? _making.build() : core::globalState().buildNumber();
    if (build < 1) {
        co_return nullptr;
    }
    const QString home = co_await common::appPath().homeDirPath();
    // stop() disposes only a coordinator that exists, so none may be created once it has run.
    if (_stopped) {
        co_return nullptr;
    }
    const QString file = QDir(home).filePath(updatesDirName + u"/"_s + prefsFileName);
    _coordinator = std::make_unique<UpdateCoordinator>(UpdateCoordinator::Options{
        .fetch = _making.fetch,
        .prefs = std::make_shared<UpdaterPrefsStore>(file),
        .currentBuild = build,
        .target = *target,
        .clock = {},
    });
    // The object stays owned by `_coordinator`; callers must not delete the pointer or keep it
    // longer than this AppUpdateChecks.
    co_return _coordinator.get();
}

void AppUpdateChecks::stop()
{
    _stopped = true;
    if (_coordinator) {
        _coordinator->dispose();
    }
}

AppUpdateChecks &AppUpdateChecks::fallbackInstance()
{
    static AppUpdateChecks defaultChecks;
    return defaultChecks;
}

} // namespace updater
