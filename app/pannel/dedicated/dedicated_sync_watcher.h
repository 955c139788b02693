#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "common/scheduler.h"
#include "models/profile.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/payment_seams.h"
#include "pannel/user_state.h"
#include "providers/slice.h"
#include "providers/subscription.h"

namespace pannel::dedicated {

// What the watcher waits for on one machine.
struct DedicatedSyncGoal
{
    enum class Kind {
        // The machine becomes active; its deadline is the budget plus 10 min.
        becomeActive,
        // The machine is active with a time of IP change later than `since`
        // (any time when none); the same deadline.
        ipChanged,
        // The machine is missing from a list newer than the watch; 300 s.
        gone,
        // A failed machine waits to be removed; no deadline, no success.
        awaitReclaim
    };

    Kind kind = Kind::becomeActive;
    std::optional<qint64> since;

    [[nodiscard]] static DedicatedSyncGoal becomeActive() { return {Kind::becomeActive, std::nullopt}; }
    [[nodiscard]] static DedicatedSyncGoal ipChanged(std::optional<qint64> since) { return {Kind::ipChanged, since}; }
    [[nodiscard]] static DedicatedSyncGoal gone() { return {Kind::gone, std::nullopt}; }
    [[nodiscard]] static DedicatedSyncGoal awaitReclaim() { return {Kind::awaitReclaim, std::nullopt}; }

    bool operator==(const DedicatedSyncGoal &) const = default;
};

// The kind of a result notice.
enum class DedicatedSyncOutcome {
    ready,
    ipUpdated,
    removed,
    failed,
    subscriptionFailed
};

// A result whose subscription refresh failed four times.
struct DedicatedSyncFailure
{
    DedicatedSyncOutcome outcome = DedicatedSyncOutcome::ready;
    QString regionLabel;

    bool operator==(const DedicatedSyncFailure &) const = default;
};

struct DedicatedSyncState
{
    // The watched machines, in the order their current watches began.
    QList<std::pair<qint64, DedicatedSyncGoal>> goals;
    int awaitingNewMachines = 0;
    QList<std::pair<qint64, DedicatedSyncFailure>> syncFailures;

    bool operator==(const DedicatedSyncState &) const = default;
};

// Downloads the subscription profile again after a machine changed.
class DedicatedSubscriptionRefresher
{
public:
    virtual ~DedicatedSubscriptionRefresher() = default;
    // True when the profile was refreshed or added; never fails.
    [[nodiscard]] virtual QCoro::Task<bool> refresh() = 0;
};

// What the refresher asks of the application controller, which lies above
// this library; start-up installs it once the controller exists.
struct SubscriptionProfileLink
{
    // Downloads the profile again and stores it under its id.
    std::function<QCoro::Task<void>(models::Profile profile)> updateProfile;
    // Adds the address as a profile without navigating, replacing the older
    // subscription profiles; true when added.
    std::function<QCoro::Task<bool>(QString url)> addSubscriptionProfile;
};

// The application's refresher: fetches the subscription, builds the
// profile address from the panel address and the token (percent-encoded as
// a query value), updates the profile with exactly that address or adds it.
// The token never reaches a log.
class AppSubscriptionRefresher final : public DedicatedSubscriptionRefresher
{
public:
    struct Sources
    {
        // UserSubscribeNotifier::fetchSubscription by default.
        std::function<QCoro::Task<UserSubscribeNotifier::Result>()> fetchSubscription;
        // The panel address of the process-wide state by default.
        std::function<QString()> panelAddress;
        // The profiles of the current configuration by default.
        std::function<QList<models::Profile>()> profiles;
    };

    explicit AppSubscriptionRefresher(Sources sources = {});

    [[nodiscard]] QCoro::Task<bool> refresh() override;

    // The controller's side; none (the default) makes every refresh false.
    static void setProfileLink(std::optional<SubscriptionProfileLink> link);

private:
    static QCoro::Task<bool> _refresh(Sources sources);

    Sources _sources;
};

using SyncNotice = std::function<void(DedicatedSyncOutcome outcome, const QString &regionLabel)>;
using BalanceRefresher = std::function<QCoro::Task<void>()>;

// Starts the balance refresher of the installed environment without
// waiting; its failure is ignored.
void refreshDedicatedBalance();

// Shows the transient status message of an outcome.
void showDedicatedSyncNotice(DedicatedSyncOutcome outcome, const QString &regionLabel);

// The watcher's collaborators, read at each use; a test installs its own.
struct DedicatedSyncEnvironment : public common::ProcessInstance<DedicatedSyncEnvironment>
{
    std::shared_ptr<DedicatedSubscriptionRefresher> refresher;
    SyncNotice notice;
    // Reloads the account (and so its balance); UserInfoNotifier by default.
    BalanceRefresher balance;

    [[nodiscard]] static DedicatedSyncEnvironment defaults();
    // Nothing installed: the defaults.
    [[nodiscard]] static DedicatedSyncEnvironment &fallbackInstance();
};

// Watches machines for an expected change, reads every new machine list of
// DedicatedNotifier, and when a goal is reached refreshes the subscription
// profile (at once, then 30, 90 and 210 s later on failure) and tells the
// user. While it waits it asks the notifier to poll: 20 s, or 60 s when it
// only waits for failed machines to go. Every timer and step captures the
// generation, which each clear increases.
class DedicatedSyncWatcher final : public providers::Slice<DedicatedSyncState>,
                                   public std::enable_shared_from_this<DedicatedSyncWatcher>
{
public:
    DedicatedSyncWatcher() = default;
    ~DedicatedSyncWatcher() override;

    [[nodiscard]] DedicatedSyncState build() const override { return {}; }
    void onUpdate(const DedicatedSyncState &) override { }

    // Starts reading the notifier's lists (the provider does this).
    void listenToMachines();

    // Signed in: adoption from new lists and polling are allowed.
    void start();
    // Signed out: polling ends; watched entries stay.
    void stop();
    void reset();
    void watch(qint64 id, DedicatedSyncGoal goal);
    void watchProvisioning(const QList<DedicatedMachine> &machines);
    void watchForNewMachine(const QSet<qint64> &knownIds);
    [[nodiscard]] QCoro::Task<void> retryFailedSync();

    [[nodiscard]] bool isStarted() const { return _started; }
    [[nodiscard]] std::optional<common::Duration> pollInterval() const { return _pollInterval; }

private:
    struct Entry
    {
        DedicatedSyncGoal goal;
        qint64 listGen = 0;
        QDateTime startedAt;
        std::optional<qint64> budgetMinutes;
        common::Timer timer;
    };
    struct Expectation
    {
        QSet<qint64> knownIds;
        qint64 baselineGen = 0;
        common::Timer timer;
    };
    struct RefreshJob
    {
        DedicatedSyncOutcome outcome = DedicatedSyncOutcome::ready;
        QString regionLabel;
        common::Timer timer;
    };

    [[nodiscard]] std::shared_ptr<Entry> _entry(qint64 id) const;
    void _onList(const DedicatedState &state);
    void _evaluate(qint64 id, const DedicatedState &state, bool listAdvanced);
    void _achieve(qint64 id, DedicatedSyncOutcome outcome);
    void _fail(qint64 id);
    void _adopt(const DedicatedMachine &machine);
    void _matchExpectations(const DedicatedState &state, const QList<DedicatedMachine> &list);
    static QCoro::Task<void> _runRefresh(std::shared_ptr<DedicatedSyncWatcher> self, qint64 id,
                                         std::shared_ptr<RefreshJob> job, int attempt);
    static QCoro::Task<void> _retryFailedSync(std::shared_ptr<DedicatedSyncWatcher> self);
    void _armTimeout(qint64 id, const std::shared_ptr<Entry> &entry, qint64 budgetMinutes);
    void _remove(qint64 id);
    void _dropEntry(qint64 id);
    [[nodiscard]] QString _label(const DedicatedMachine &machine, const DedicatedState &state) const;
    void _refreshBalance();
    void _updatePolling();
    void _flushSyncFailed();
    void _notice(DedicatedSyncOutcome outcome, const QString &label);
    void _publish();
    void _clearAll();

    QList<std::pair<qint64, std::shared_ptr<Entry>>> _entries;
    QList<std::shared_ptr<Expectation>> _expectations;
    QSet<qint64> _claimed;
    QSet<qint64> _timedOut;
    QHash<qint64, QString> _labels;
    QHash<qint64, std::shared_ptr<RefreshJob>> _refreshJobs;
    QList<std::pair<qint64, DedicatedSyncFailure>> _syncFailures;
    int _generation = 0;
    bool _started = false;
    DedicatedNotifier::CancelPolling _pollLease;
    std::optional<common::Duration> _pollInterval;
    std::optional<qint64> _lastGen;
    providers::Subscription _listSubscription;
};

extern const providers::SliceProvider<DedicatedSyncWatcher> dedicatedSyncProvider;

// The dedicated service as the payment completion sees it: the notifier's
// machines and the watcher's goals.
class DedicatedServicesLink final : public DedicatedServices
{
public:
    QCoro::Task<bool> refreshMachines(bool force) override;
    [[nodiscard]] std::optional<QList<DedicatedMachineInfo>> machines() const override;
    [[nodiscard]] std::optional<DedicatedMachineInfo> machine(qint64 id) const override;
    void watchBecomeActive(qint64 machineId) override;
    void watchProvisioning(const QList<DedicatedMachineInfo> &machines) override;
    void watchForNewMachine(const QSet<qint64> &knownIds) override;
};

// The process's one link, which every dedicated payment hands to its
// completion. It holds nothing of its own (it reaches the notifier and the
// watcher of the current container), so one serves every page and test.
[[nodiscard]] std::shared_ptr<DedicatedServices> dedicatedServicesLink();

[[nodiscard]] DedicatedMachineInfo machineInfoOf(const DedicatedMachine &machine);

} // namespace pannel::dedicated
