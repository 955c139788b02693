#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "common/scheduler.h"
#include "common/shared_job.h"
#include "qel_export.h"
#include "updater/platform_info.h"
#include "updater/update_api.h"
#include "updater/update_models.h"
#include "updater/updater_prefs.h"

namespace updater {

// FNV-1a over the low byte of each UTF-16 code unit of `text`.
[[nodiscard]] std::uint32_t fnv1a32(const QString &text);
// The device's bucket 0..99 for one release: fnv1a32("<device>:<release>") % 100.
[[nodiscard]] int rolloutBucket(const QString &deviceId, qint64 releaseId);

// What a check makes of an answer, given the stored preferences.
struct DecisionInputs
{
    qint64 currentBuild = 0;
    bool manual = false;
    qint64 sessionDismissedBuild = 0;
    qint64 nowMs = 0;
};
[[nodiscard]] UpdateDecision decideUpdate(const UpdateCheckResponse &response, const UpdaterPrefs &prefs,
                                          const DecisionInputs &inputs);

// Turns answers of the update API into decisions, keeps the ETag cache and
// the skip and cooldown, and runs the automatic checks every 6 hours.
class UpdateCoordinator
{
public:
    using Fetch = std::function<QCoro::Task<UpdateFetchResult>(UpdateFetchArgs)>;
    using Clock = std::function<qint64()>;
    using DecisionCallback = std::function<void(const UpdateDecision &)>;
    using Guard = std::function<bool()>;

    struct Options
    {
        Fetch fetch;
        std::shared_ptr<UpdaterPrefsStore> prefs;
        qint64 currentBuild = 1;
        UpdateTarget target;
        // Milliseconds since the Unix epoch; the scheduler's by default.
        Clock clock;
    };

    explicit UpdateCoordinator(Options options);
    ~UpdateCoordinator();
    UpdateCoordinator(const UpdateCoordinator &) = delete;
    UpdateCoordinator &operator=(const UpdateCoordinator &) = delete;

    // Never fails: every failure is the error decision. Checks that overlap
    // share one request.
    [[nodiscard]] QCoro::Task<UpdateDecision> check(bool manual);

    void startPeriodic(DecisionCallback onDecision, Guard guard);
    void stopPeriodic();
    void dispose();

    QCoro::Task<void> skipBuild(qint64 build);
    QCoro::Task<void> deferBuild(qint64 build);

    [[nodiscard]] qint64 sessionDismissedBuild() const { return _sessionDismissedBuild; }
    void setSessionDismissedBuild(qint64 build) { _sessionDismissedBuild = build; }
    [[nodiscard]] qint64 currentBuild() const { return _currentBuild; }
    [[nodiscard]] bool isDisposed() const { return _state->disposed; }

private:
    // What the periodic checks and a running firing share, so a firing that
    // outlives a stop or the coordinator sees it.
    struct PeriodicState
    {
        bool stopped = true;
        bool disposed = false;
        common::Timer timer;
        // Bumped by every stop, so a running firing knows it was stopped.
        std::uint64_t generation = 0;
    };

    [[nodiscard]] QCoro::Task<std::optional<UpdateCheckResponse>> _fetchAndCache();
    [[nodiscard]] UpdaterPrefs _loadPrefs() const;
    void _arm();
    QCoro::Task<void> _fire(std::uint64_t generation);

    Fetch _fetch;
    std::shared_ptr<UpdaterPrefsStore> _prefs;
    qint64 _currentBuild;
    UpdateTarget _target;
    Clock _clock;
    qint64 _sessionDismissedBuild = 0;
    common::SharedJob<std::optional<UpdateCheckResponse>> _inFlight;
    std::shared_ptr<PeriodicState> _state = std::make_shared<PeriodicState>();
    DecisionCallback _onDecision;
    Guard _guard;
};

// The process's coordinator and whether update checks were stopped for good.
class QEL_EXPORT AppUpdateChecks : public common::ProcessInstance<AppUpdateChecks>
{
public:
    // How the coordinator is made; tests replace the request and the target.
    struct Making
    {
        std::function<std::optional<UpdateTarget>()> target = currentUpdateTarget;
        UpdateCoordinator::Fetch fetch = &UpdateApi::fetch;
        // The running build; the process-wide one when absent.
        std::function<qint64()> build;
    };

    AppUpdateChecks();
    explicit AppUpdateChecks(Making making);
    ~AppUpdateChecks();

    // The coordinator, made at the first call; none when there is no update
    // target or build, or the checks were stopped.
    [[nodiscard]] QCoro::Task<UpdateCoordinator *> coordinator();
    // Stops the checks for the rest of the process and disposes the coordinator.
    void stop();

    // Nothing installed: one made at the first read, kept for the process.
    [[nodiscard]] static AppUpdateChecks &fallbackInstance();

private:
    [[nodiscard]] QCoro::Task<UpdateCoordinator *> _make();

    Making _making;
    bool _stopped = false;
    std::unique_ptr<UpdateCoordinator> _coordinator;
    std::optional<common::Completer<UpdateCoordinator *>> _made;
};

[[nodiscard]] inline QCoro::Task<UpdateCoordinator *> appUpdateCoordinator()
{
    return AppUpdateChecks::instance().coordinator();
}
inline void stopAppUpdateChecks()
{
    AppUpdateChecks::instance().stop();
}

} // namespace updater
