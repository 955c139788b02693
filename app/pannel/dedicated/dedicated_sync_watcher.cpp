/*
 * Follows machines toward a goal and, once it is reached, reloads the subscription before telling
 * the user. New machine lists pass through _onList() to _evaluate(), which keeps, changes or ends
 * the entries; _achieve() starts a refresh job with retries, and its notice waits for a success.
 * Orders whose machine has no id yet are held as expectations until an unknown machine appears.
 * Entries and expectations together decide the polling interval, and _generation lets late timers
 * and coroutines notice that everything was cleared. The services link gives other code access to
 * the same watcher.
 */
#include "dedicated_sync_watcher.h"

#include <algorithm>
#include <variant>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_region.h"
#include "pannel/subscription_sync.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

// One link for the whole process, shared by all refreshers and empty until setProfileLink() is
// called.
std::optional<SubscriptionProfileLink> &profileLink()
{
    static std::optional<SubscriptionProfileLink> link;
    return link;
}

DedicatedSyncEnvironment &defaultSyncEnvironment()
{
    static DedicatedSyncEnvironment environment = DedicatedSyncEnvironment::defaults();
    return environment;
}

// Lets the event loop run once before going on.
QCoro::Task<void> yieldOnce()
{
    common::Completer<common::Unit> done;
    // A zero timer fires on a later pass of the event loop. The lambda holds its own copy of the
    // completer.
    QTimer::singleShot(0, QCoreApplication::instance(), [done]() mutable { done.complete({}); });
    co_await done.future();
}

} // namespace

// --- AppSubscriptionRefresher

AppSubscriptionRefresher::AppSubscriptionRefresher(Sources sources) : _sources(std::move(sources))
{
    // Missing sources are filled in one by one, so a caller can replace a single source and keep
    // the defaults for the others.
    if (!_sources.fetchSubscription) {
        _sources.fetchSubscription = [] { return providers::notifier(userSubscribeProvider)->fetchSubscription(); };
    }
    if (!_sources.panelAddress) {
        _sources.panelAddress = [] { return core::globalState().panelBaseUrl(); };
    }
    if (!_sources.profiles) {
        _sources.profiles = [] {
            const auto &profiles = core::globalState().config().profiles();
            return QList<models::Profile>(profiles.begin(), profiles.end());
        };
    }
}

void AppSubscriptionRefresher::setProfileLink(std::optional<SubscriptionProfileLink> link)
{
    // Passing nullopt removes the link, after which refresh() gives false.
    profileLink() = std::move(link);
}

QCoro::Task<bool> AppSubscriptionRefresher::refresh()
{
    return _refresh(_sources);
}

// Works on its own copy of the sources and does not use the refresher after a wait. Exceptions
// from the steps become false, which _runRefresh() takes as a reason to try again.
QCoro::Task<bool> AppSubscriptionRefresher::_refresh(Sources sources)
{
    try {
        auto fetch = sources.fetchSubscription();
        const UserSubscribeNotifier::Result result = co_await std::move(fetch);
        const auto *ok = std::get_if<common::FetchResultOk<UserSubscribe>>(&result);
        // An empty token counts as a failure, because no subscription address can be built from
        // it.
        if (!ok || ok->value.token.isEmpty()) {
            co_return false;
        }
        const QString panel = sources.panelAddress();
        if (panel.isEmpty()) {
            co_return false;
        }
        const QString url = subscriptionProfileUrl(panel, ok->value.token);
        // Copied after the fetch, so replacing the link during the update below does not affect
        // this run.
        const std::optional<SubscriptionProfileLink> link = profileLink();
        if (!link || !link->updateProfile || !link->addSubscriptionProfile) {
            co_return false;
        }
        for (const models::Profile &profile : sources.profiles()) {
            // An exact address match updates the existing profile instead of adding a second one
            // for the same subscription.
            if (profile.url() == url) {
                auto update = link->updateProfile(profile);
                co_await std::move(update);
                // The update counts as successful unless it throws, whereas adding a profile
                // reports its own result.
                co_return true;
            }
        }
        auto add = link->addSubscriptionProfile(url);
        co_return co_await std::move(add);
    } catch (const std::exception &error) {
        // The message of a failed download names no address.
        common::commonPrint().log(u"dedicated subscription refresh failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::debug);
        co_return false;
    } catch (...) {
        co_return false;
    }
}

// --- Notices and the environment

void showDedicatedSyncNotice(DedicatedSyncOutcome outcome, const QString &regionLabel)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    QString text;
    // The removed and subscriptionFailed texts take no region, so those outcomes may come with an
    // empty label.
    switch (outcome) {
    case DedicatedSyncOutcome::ready:
        text = texts.dedicatedNoticeReady(regionLabel);
        break;
    case DedicatedSyncOutcome::ipUpdated:
        text = texts.dedicatedNoticeIpUpdated(regionLabel);
        break;
    case DedicatedSyncOutcome::removed:
        text = texts.dedicatedNoticeRemoved();
        break;
    case DedicatedSyncOutcome::failed:
        text = texts.dedicatedNoticeFailed(regionLabel);
        break;
    case DedicatedSyncOutcome::subscriptionFailed:
        text = texts.dedicatedNoticeSyncFailed();
        break;
    }
    core::globalState().showNotifier(text);
}

void refreshDedicatedBalance()
{
    const BalanceRefresher balance = DedicatedSyncEnvironment::instance().balance;
    if (!balance) {
        return;
    }
    // The callback is passed as a parameter because a coroutine keeps its parameters in its frame.
    // A capture would belong to the temporary lambda, which is gone after the first suspension.
    common::detach([](BalanceRefresher run) -> QCoro::Task<void> {
        try {
            auto task = run();
            co_await std::move(task);
        } catch (...) {
            // The balance shows its old value until the next reload.
        }
    }(balance));
}

DedicatedSyncEnvironment DedicatedSyncEnvironment::defaults()
{
    return DedicatedSyncEnvironment{
        .refresher = std::make_shared<AppSubscriptionRefresher>(),
        .notice = &showDedicatedSyncNotice,
        .balance = [] { return providers::notifier(userInfoProvider)->fetchUserInfo(); },
    };
}

// --- The watcher

DedicatedSyncWatcher::~DedicatedSyncWatcher()
{
    _clearAll();
}

void DedicatedSyncWatcher::listenToMachines()
{
    // The listener holds the watcher weakly, so listening does not keep it alive.
    _listSubscription = providers::listen(
        dedicatedProvider,
        [weak = weak_from_this()](const std::optional<DedicatedState> &previous, const DedicatedState &next) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Other parts of the state, such as the catalog, change without a new list: generation 4
        // to 4 is skipped and 4 to 5 is evaluated. _lastGen stands in when no previous state is
        // given, and with neither the list is evaluated.
        const std::optional<qint64> before = previous ? std::optional<qint64>(previous->machinesGen) : self->_lastGen;
        self->_lastGen = next.machinesGen;
        if (!before || *before != next.machinesGen) {
            self->_onList(next);
        }
        });
}

void DedicatedSyncWatcher::start()
{
    _started = true;
    _updatePolling();
}

void DedicatedSyncWatcher::stop()
{
    // Entries and their timeouts stay in place; this ends the watcher's polling and the adoption
    // of machines from the list.
    _started = false;
    _updatePolling();
}

void DedicatedSyncWatcher::reset()
{
    // _clearAll() does not publish, so the empty state is set here for the listeners.
    _clearAll();
    setValue(DedicatedSyncState{});
}

std::shared_ptr<DedicatedSyncWatcher::Entry> DedicatedSyncWatcher::_entry(qint64 id) const
{
    for (const auto &[key, entry] : _entries) {
        if (key == id) {
            return entry;
        }
    }
    return nullptr;
}

void DedicatedSyncWatcher::_dropEntry(qint64 id)
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries[i].first == id) {
            // Cancelled before the entry goes, so its timeout cannot end a later watch of the same
            // machine.
            if (_entries[i].second->timer) {
                _entries[i].second->timer->cancel();
            }
            _entries.removeAt(i);
            return;
        }
    }
}

void DedicatedSyncWatcher::watch(qint64 id, DedicatedSyncGoal goal)
{
    const DedicatedState state = machinesNotifier()->state();
    // Watching a machine again replaces its entry and restarts its clock.
    _dropEntry(id);
    // An explicit watch lifts the mark of an earlier timeout, which otherwise keeps _adopt() away
    // from this machine.
    _timedOut.remove(id);
    auto entry = std::make_shared<Entry>();
    entry->goal = goal;
    // Absence from the list means something only in a list newer than this generation.
    entry->listGen = state.machinesGen;
    entry->startedAt = dedicatedClockProvider()();
    _entries.append({id, entry});
    const std::optional<DedicatedMachine> machine = state.machine(id);
    if (machine) {
        // Stored while the machine is listed, because notices may need the label after it has
        // disappeared.
        _labels.insert(id, _label(*machine, state));
    }
    // The default budget serves until the machine is first seen; _evaluate() rearms the timeout if
    // the real one differs.
    _armTimeout(id, entry, machine ? machine->provisioningBudgetMinutes : limits::defaultBudgetMinutes);
    _publish();
    _updatePolling();
    // The goal may already be met. `false` says that the list is not newer than the watch, so a
    // machine missing from it is not taken for removed. This comes last because it may end the
    // entry again.
    _evaluate(id, state, false);
}

void DedicatedSyncWatcher::watchProvisioning(const QList<DedicatedMachine> &machines)
{
    for (const DedicatedMachine &machine : machines) {
        _adopt(machine);
    }
}

void DedicatedSyncWatcher::watchForNewMachine(const QSet<qint64> &knownIds)
{
    const DedicatedState state = machinesNotifier()->state();
    auto expectation = std::make_shared<Expectation>();
    expectation->knownIds = knownIds;
    // One below the current generation, so that the list already held can match: at generation 7
    // the baseline is 6, and list 7 qualifies.
    expectation->baselineGen = state.machinesGen - 1;
    const int generation = _generation;
    // Both pointers are weak because the expectation owns this timer; a strong one would let the
    // two keep each other alive. Expiry ends the expectation without a notice.
    expectation->timer = common::scheduler().singleShot(
        limits::newMachineExpiry, [weak = weak_from_this(), generation, target = std::weak_ptr(expectation)] {
            const auto self = weak.lock();
            const auto open = target.lock();
            if (!self || !open || self->_generation != generation || !self->_expectations.contains(open)) {
                return;
            }
            self->_expectations.removeOne(open);
            self->_publish();
            self->_updatePolling();
        });
    _expectations.append(expectation);
    // The new machine may have been listed before this call, and waiting for the next list would
    // only delay the match.
    if (state.machines.value()) {
        _matchExpectations(state, *state.machines.value());
    }
    _publish();
    _updatePolling();
}

void DedicatedSyncWatcher::_onList(const DedicatedState &state)
{
    if (!state.machines.value()) {
        return;
    }
    const QList<DedicatedMachine> list = *state.machines.value();
    // The ids are copied first because _evaluate() may remove or replace entries, which must not
    // happen while iterating over them.
    QList<qint64> ids;
    for (const auto &[id, entry] : _entries) {
        ids.append(id);
    }
    for (const qint64 id : ids) {
        if (const auto entry = _entry(id)) {
            // An entry made at generation 7 sees list 8 as newer but not list 7, so absence from
            // list 7 proves nothing.
            _evaluate(id, state, entry->listGen < state.machinesGen);
        }
    }
    _matchExpectations(state, list);
    // Machines that nobody asked to watch are picked up only while started; explicit watches are
    // evaluated either way.
    if (_started) {
        for (const DedicatedMachine &machine : list) {
            _adopt(machine);
        }
    }
}

void DedicatedSyncWatcher::_evaluate(qint64 id, const DedicatedState &state, bool listAdvanced)
{
    const auto entry = _entry(id);
    if (!entry || !state.machines.value()) {
        return;
    }
    using Kind = DedicatedSyncGoal::Kind;
    const std::optional<DedicatedMachine> machine = state.machine(id);
    if (machine) {
        _labels.insert(id, _label(*machine, state));
        // A changed budget moves the deadline, still counted from the start of the watch.
        if (entry->budgetMinutes != machine->provisioningBudgetMinutes) {
            _armTimeout(id, entry, machine->provisioningBudgetMinutes);
        }
        switch (entry->goal.kind) {
        case Kind::becomeActive:
            // Any status other than active or failed keeps the entry waiting until its deadline.
            if (machine->status == DedicatedStatus::active) {
                _achieve(id, DedicatedSyncOutcome::ready);
            } else if (machine->status == DedicatedStatus::failed) {
                _fail(id);
            }
            return;
        case Kind::ipChanged:
            // The change must be strictly later than `since`, so one already known when the watch
            // began does not count. Without `since` any recorded change is enough.
            if (machine->status == DedicatedStatus::active && machine->ipChangedAt
                && (!entry->goal.since || *machine->ipChangedAt > *entry->goal.since)) {
                _achieve(id, DedicatedSyncOutcome::ipUpdated);
            }
            return;
        // Both goals wait for the machine to leave the list, so nothing happens while it is still
        // there.
        case Kind::gone:
        case Kind::awaitReclaim:
            return;
        }
        return;
    }
    // The machine is missing, but the list is no newer than the watch and may simply not contain
    // it yet.
    if (!listAdvanced) {
        return;
    }
    switch (entry->goal.kind) {
    // A machine that disappears before becoming active counts as failed. The balance is reloaded
    // with it.
    case Kind::becomeActive: {
        const QString label = _labels.value(id);
        _remove(id);
        _notice(DedicatedSyncOutcome::failed, label);
        _refreshBalance();
        return;
    }
    case Kind::ipChanged:
        _remove(id);
        return;
    case Kind::gone:
        _achieve(id, DedicatedSyncOutcome::removed);
        return;
    // The machine is gone, so the watch ends; the balance is reloaded without a notice.
    case Kind::awaitReclaim:
        _remove(id);
        _refreshBalance();
        return;
    }
}

void DedicatedSyncWatcher::_achieve(qint64 id, DedicatedSyncOutcome outcome)
{
    const QString label = _labels.value(id);
    _remove(id);
    // A job already running for this machine takes over the new outcome instead of a second one
    // starting. If ready is followed by ipUpdated before the refresh succeeds, only ipUpdated is
    // shown.
    if (const std::shared_ptr<RefreshJob> running = _refreshJobs.value(id)) {
        running->outcome = outcome;
        running->regionLabel = label;
        return;
    }
    auto job = std::make_shared<RefreshJob>();
    job->outcome = outcome;
    job->regionLabel = label;
    _refreshJobs.insert(id, job);
    // The coroutine receives a shared pointer, which keeps the watcher alive while the refresh is
    // waiting.
    common::detach(_runRefresh(shared_from_this(), id, job, 0));
}

void DedicatedSyncWatcher::_fail(qint64 id)
{
    const QString label = _labels.value(id);
    // The failed machine stays watched under awaitReclaim. That goal ignores a listed machine, so
    // later lists that still show it as failed do not repeat the notice.
    _dropEntry(id);
    auto entry = std::make_shared<Entry>();
    entry->goal = DedicatedSyncGoal::awaitReclaim();
    entry->listGen = machinesNotifier()->state().machinesGen;
    entry->startedAt = dedicatedClockProvider()();
    _entries.append({id, entry});
    _publish();
    _updatePolling();
    _notice(DedicatedSyncOutcome::failed, label);
    _refreshBalance();
}

void DedicatedSyncWatcher::_adopt(const DedicatedMachine &machine)
{
    // A watched machine keeps its entry. One that timed out is left alone, or the next list would
    // start its watch all over again.
    if (_entry(machine.id) || _timedOut.contains(machine.id)) {
        return;
    }
    if (machine.isSettingUp()) {
        watch(machine.id, DedicatedSyncGoal::becomeActive());
    } else if (machine.status == DedicatedStatus::failed) {
        watch(machine.id, DedicatedSyncGoal::awaitReclaim());
    }
}

void DedicatedSyncWatcher::_matchExpectations(const DedicatedState &state, const QList<DedicatedMachine> &list)
{
    bool matched = false;
    // Iterates over a copy, since matched expectations are removed from the member inside the
    // loop.
    const QList<std::shared_ptr<Expectation>> open = _expectations;
    for (const std::shared_ptr<Expectation> &expectation : open) {
        if (expectation->baselineGen >= state.machinesGen) {
            continue;
        }
        const auto found = std::find_if(list.begin(), list.end(), [&](const DedicatedMachine &machine) {
            // A match must be unknown at the time of the order and unclaimed by another
            // expectation. With two orders open and machines 8 and 9 new, the first takes 8 and
            // the second 9.
            return !expectation->knownIds.contains(machine.id) && !_claimed.contains(machine.id);
        });
        if (found == list.end()) {
            continue;
        }
        if (expectation->timer) {
            expectation->timer->cancel();
        }
        _expectations.removeOne(expectation);
        _claimed.insert(found->id);
        // If the machine is already watched, its goal and clock are kept.
        if (!_entry(found->id)) {
            watch(found->id, DedicatedSyncGoal::becomeActive());
        }
        matched = true;
    }
    // Needed for the case where watch() was not called: the number of awaited machines has still
    // dropped, and the polling may have to change.
    if (matched) {
        _publish();
        _updatePolling();
    }
}

QCoro::Task<void> DedicatedSyncWatcher::_runRefresh(std::shared_ptr<DedicatedSyncWatcher> self, qint64 id,
                                                    std::shared_ptr<RefreshJob> job, int attempt)
{
    const int generation = self->_generation;
    // A run is out of date once the watcher was cleared or its job was removed or replaced; it
    // then ends without a notice.
    const auto current = [&] { return self->_generation == generation && self->_refreshJobs.value(id) == job; };
    // Lets the caller finish its pass over the machine list before the refresh begins.
    co_await yieldOnce();
    if (!current()) {
        co_return;
    }
    bool ok = false;
    try {
        auto refresh = DedicatedSyncEnvironment::instance().refresher->refresh();
        ok = co_await std::move(refresh);
    } catch (...) {
        ok = false;
    }
    if (!current()) {
        co_return;
    }
    if (ok) {
        self->_refreshJobs.remove(id);
        self->_notice(job->outcome, job->regionLabel);
        // refresh() covers the whole subscription and not one machine, so this success also
        // settles the failures recorded for others.
        self->_flushSyncFailed();
        co_return;
    }
    // Attempts 0, 1 and 2 each schedule another with their own delay; attempt 3 is the last, which
    // makes four tries in all.
    if (attempt < 3) {
        // The timer holds the watcher weakly, so a pending retry does not keep it alive, and
        // repeats the checks because the job may have ended meanwhile.
        job->timer = common::scheduler().singleShot(limits::refreshRetryDelays[attempt],
                                                    [weak = std::weak_ptr(self), id, job, attempt, generation] {
            const auto watcher = weak.lock();
            if (watcher && watcher->_generation == generation && watcher->_refreshJobs.value(id) == job) {
                common::detach(_runRefresh(watcher, id, job, attempt + 1));
            }
        });
        co_return;
    }
    self->_refreshJobs.remove(id);
    const DedicatedSyncFailure failure{job->outcome, job->regionLabel};
    // One record per machine: a later failure replaces the earlier one, so a flush shows a single
    // notice for it.
    const auto existing = std::find_if(self->_syncFailures.begin(), self->_syncFailures.end(),
                                       [id](const auto &record) { return record.first == id; });
    if (existing != self->_syncFailures.end()) {
        existing->second = failure;
    } else {
        self->_syncFailures.append({id, failure});
    }
    self->_publish();
    self->_notice(DedicatedSyncOutcome::subscriptionFailed, job->regionLabel);
}

QCoro::Task<void> DedicatedSyncWatcher::retryFailedSync()
{
    return _retryFailedSync(shared_from_this());
}

QCoro::Task<void> DedicatedSyncWatcher::_retryFailedSync(std::shared_ptr<DedicatedSyncWatcher> self)
{
    // With no failure recorded there is nothing to repeat, so neither a request nor a notice
    // follows.
    if (self->_syncFailures.isEmpty()) {
        co_return;
    }
    const int generation = self->_generation;
    bool ok = false;
    try {
        auto refresh = DedicatedSyncEnvironment::instance().refresher->refresh();
        ok = co_await std::move(refresh);
    } catch (...) {
        ok = false;
    }
    // A reset during the wait has already dropped the records, so the result concerns nobody.
    if (self->_generation != generation) {
        co_return;
    }
    if (ok) {
        self->_flushSyncFailed();
    } else {
        // One notice stands for all recorded failures, hence the empty label. The records stay for
        // another retry.
        self->_notice(DedicatedSyncOutcome::subscriptionFailed, QString());
    }
}

void DedicatedSyncWatcher::_armTimeout(qint64 id, const std::shared_ptr<Entry> &entry, qint64 budgetMinutes)
{
    if (entry->timer) {
        entry->timer->cancel();
        entry->timer.reset();
    }
    entry->budgetMinutes = budgetMinutes;
    std::optional<qint64> spanSeconds;
    switch (entry->goal.kind) {
    case DedicatedSyncGoal::Kind::becomeActive:
    case DedicatedSyncGoal::Kind::ipChanged:
        // Minutes become seconds before the slack is added: a budget of 30 gives 1800 plus the
        // slack.
        spanSeconds = budgetMinutes * 60 + limits::deadlineSlackSeconds;
        break;
    case DedicatedSyncGoal::Kind::gone:
        spanSeconds = limits::goneDeadlineSeconds;
        break;
    // Reclaiming has no deadline; the entry stays until the machine leaves the list or the watch
    // is replaced or cleared.
    case DedicatedSyncGoal::Kind::awaitReclaim:
        break;
    }
    if (!spanSeconds) {
        return;
    }
    // Counted from the start of the watch, so rearming does not grant the whole span again: a
    // budget raised from 30 to 40 after 25 minutes leaves 15 plus the slack. A deadline already
    // past gives a delay of 0.
    const qint64 deadlineMs = entry->startedAt.toMSecsSinceEpoch() + *spanSeconds * 1000;
    const qint64 leftMs = std::max<qint64>(0, deadlineMs - dedicatedClockProvider()().toMSecsSinceEpoch());
    const int generation = _generation;
    entry->timer = common::scheduler().singleShot(
        common::Duration(leftMs), [weak = weak_from_this(), generation, id, target = std::weak_ptr(entry)] {
            const auto self = weak.lock();
            const auto watched = target.lock();
            // Comparing the entry itself and not just its id ignores a timeout that belonged to an
            // entry since replaced.
            if (!self || !watched || self->_generation != generation || self->_entry(id) != watched) {
                return;
            }
            // The mark stops _adopt() from watching the machine again. The timeout itself shows no
            // notice.
            self->_timedOut.insert(id);
            self->_remove(id);
        });
}

void DedicatedSyncWatcher::_remove(qint64 id)
{
    _dropEntry(id);
    _publish();
    _updatePolling();
}

QString DedicatedSyncWatcher::_label(const DedicatedMachine &machine, const DedicatedState &state) const
{
    try {
        return dedicatedRegionLabel(dedicatedCityForMachine(machine, state.catalog.value()), machine.regionCountry,
                                    machine.region);
    } catch (...) {
        // The label is only for display, so a failed lookup falls back to the machine's plain
        // region.
        return machine.region;
    }
}

void DedicatedSyncWatcher::_refreshBalance()
{
    refreshDedicatedBalance();
}

void DedicatedSyncWatcher::_updatePolling()
{
    std::optional<common::Duration> wanted;
    if (_started) {
        // An expectation or any goal other than awaitReclaim asks for the watch interval.
        // Reclaiming alone uses its own interval, and with nothing open no polling is requested.
        const bool needsFast =
            !_expectations.isEmpty() || std::any_of(_entries.begin(), _entries.end(), [](const auto &entry) {
                return entry.second->goal.kind != DedicatedSyncGoal::Kind::awaitReclaim;
            });
        if (needsFast) {
            wanted = limits::watchPolling;
        } else if (!_entries.isEmpty()) {
            wanted = limits::reclaimPolling;
        }
    }
    // Called after many changes that leave the interval as it was; the current lease is then kept
    // instead of being released and requested again.
    if (wanted == _pollInterval) {
        return;
    }
    if (_pollLease) {
        // The member is emptied before the release function runs, so a nested call cannot release
        // the same lease twice.
        std::exchange(_pollLease, {})();
    }
    _pollInterval = wanted;
    if (wanted) {
        _pollLease = machinesNotifier()->requestPolling(*wanted);
    }
}

void DedicatedSyncWatcher::_flushSyncFailed()
{
    if (_syncFailures.isEmpty()) {
        return;
    }
    // The records are taken out before anything is published or shown, so a nested flush finds
    // none and no notice appears twice.
    const QList<std::pair<qint64, DedicatedSyncFailure>> records = std::exchange(_syncFailures, {});
    _publish();
    for (const auto &[id, record] : records) {
        _notice(record.outcome, record.regionLabel);
    }
}

void DedicatedSyncWatcher::_notice(DedicatedSyncOutcome outcome, const QString &label)
{
    try {
        if (const SyncNotice &notice = DedicatedSyncEnvironment::instance().notice) {
            notice(outcome, label);
        }
    } catch (...) {
        // A notice that cannot be shown changes nothing.
    }
}

void DedicatedSyncWatcher::_publish()
{
    // The public state is rebuilt whole from the private lists, so a change to them becomes
    // visible only after a call to this method.
    DedicatedSyncState state;
    for (const auto &[id, entry] : _entries) {
        state.goals.append({id, entry->goal});
    }
    state.awaitingNewMachines = int(_expectations.size());
    state.syncFailures = _syncFailures;
    setValue(std::move(state));
}

void DedicatedSyncWatcher::_clearAll()
{
    // Cancelling stops the timers, but a suspended coroutine cannot be cancelled that way; the new
    // generation makes it stop at its next check.
    ++_generation;
    for (const auto &[id, entry] : _entries) {
        if (entry->timer) {
            entry->timer->cancel();
        }
    }
    for (const auto &expectation : std::as_const(_expectations)) {
        if (expectation->timer) {
            expectation->timer->cancel();
        }
    }
    for (const auto &job : std::as_const(_refreshJobs)) {
        if (job->timer) {
            job->timer->cancel();
        }
    }
    _expectations.clear();
    _claimed.clear();
    _timedOut.clear();
    _entries.clear();
    _labels.clear();
    _refreshJobs.clear();
    _syncFailures.clear();
    if (_pollLease) {
        std::exchange(_pollLease, {})();
    }
    // Must be cleared with the lease, or the next _updatePolling() could find the interval
    // unchanged and request nothing.
    _pollInterval.reset();
}

const providers::SliceProvider<DedicatedSyncWatcher> dedicatedSyncProvider{u"dedicatedSyncProvider"_s,
                                                                           [] {
    auto watcher = std::make_shared<DedicatedSyncWatcher>();
    // Separate from construction because weak_from_this() yields a usable pointer only once a
    // shared_ptr owns the watcher.
    watcher->listenToMachines();
    return watcher;
                                                                           },
                                                                           providers::SliceLifetime::container};

// --- DedicatedServicesLink

std::shared_ptr<DedicatedServices> dedicatedServicesLink()
{
    static const std::shared_ptr<DedicatedServices> link = std::make_shared<DedicatedServicesLink>();
    return link;
}

DedicatedMachineInfo machineInfoOf(const DedicatedMachine &machine)
{
    // The two flags are read independently: blockedForExpiry follows the listed reasons whatever
    // the status is.
    return DedicatedMachineInfo{
        .id = machine.id,
        .blocked = machine.status == DedicatedStatus::blocked,
        .blockedForExpiry = machine.blockReasons.contains(DedicatedBlockReason::expired),
    };
}

QCoro::Task<bool> DedicatedServicesLink::refreshMachines(bool force)
{
    return machinesNotifier()->refreshMachines(force);
}

std::optional<QList<DedicatedMachineInfo>> DedicatedServicesLink::machines() const
{
    const DedicatedState state = machinesNotifier()->state();
    // nullopt means that no list is held, which callers can tell from an empty list of machines.
    if (!state.machines.value()) {
        return std::nullopt;
    }
    QList<DedicatedMachineInfo> infos;
    for (const DedicatedMachine &machine : *state.machines.value()) {
        infos.append(machineInfoOf(machine));
    }
    return infos;
}

std::optional<DedicatedMachineInfo> DedicatedServicesLink::machine(qint64 id) const
{
    const std::optional<DedicatedMachine> found = machinesNotifier()->state().machine(id);
    return found ? std::optional<DedicatedMachineInfo>(machineInfoOf(*found)) : std::nullopt;
}

void DedicatedServicesLink::watchBecomeActive(qint64 machineId)
{
    providers::notifier(dedicatedSyncProvider)->watch(machineId, DedicatedSyncGoal::becomeActive());
}

void DedicatedServicesLink::watchProvisioning(const QList<DedicatedMachineInfo> &machines)
{
    const DedicatedState state = machinesNotifier()->state();
    QList<DedicatedMachine> known;
    for (const DedicatedMachineInfo &info : machines) {
        // The watcher needs the full record with its status, so infos whose machine is not in the
        // current list are left out.
        if (const std::optional<DedicatedMachine> machine = state.machine(info.id)) {
            known.append(*machine);
        }
    }
    providers::notifier(dedicatedSyncProvider)->watchProvisioning(known);
}

void DedicatedServicesLink::watchForNewMachine(const QSet<qint64> &knownIds)
{
    providers::notifier(dedicatedSyncProvider)->watchForNewMachine(knownIds);
}

DedicatedSyncEnvironment &DedicatedSyncEnvironment::fallbackInstance()
{
    return defaultSyncEnvironment();
}

} // namespace pannel::dedicated
