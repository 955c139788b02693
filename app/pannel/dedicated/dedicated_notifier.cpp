/*
 * Loads the offer catalog, the machine list and the unpaid dedicated orders, and publishes them as
 * one state. The public refresh methods hand a shared pointer of the object to static coroutines,
 * which read token and service from the environment, wait, and store the result only if the epoch
 * they noted at the start still holds. Machine fetches also share a flight that later callers
 * join, and a sequence number that lets a newer fetch outrank an older one. Polling is a chain of
 * one-shot timers: each tick refreshes the machines and then arms the next, at a longer interval
 * after a failure.
 */
#include "dedicated_notifier.h"

#include <algorithm>

#include "common/common_print.h"
#include "common/error_text.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/order_service.h"
#include "pannel/payment_order_kind.h"
#include "pannel/support/support_foreground.h"
#include "pannel/support/ticket_service.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

// Built on the first call and the same object from then on, so a change made through the reference
// is seen by later callers.
DedicatedEnvironment &defaultEnvironment()
{
    static DedicatedEnvironment environment = DedicatedEnvironment::defaults();
    return environment;
}

} // namespace

std::optional<DedicatedMachine> DedicatedState::machine(qint64 id) const
{
    if (!machines.value()) {
        return std::nullopt;
    }
    for (const DedicatedMachine &candidate : *machines.value()) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

DedicatedEnvironment DedicatedEnvironment::defaults()
{
    return DedicatedEnvironment{
        .service = std::make_shared<DedicatedService>(),
        .token = [] { return support::supportAccessToken(); },
        .clock = [] { return common::scheduler().now(); },
        .pendingOrdersFetcher = [](QString token) -> QCoro::Task<QList<store::Order>> {
            // The service is a local of this coroutine, so it stays alive until the awaited fetch
            // has ended.
            const OrderService orders;
            auto fetch = orders.fetchUserOrders(std::move(token));
            co_return co_await std::move(fetch);
        },
    };
}

DedicatedNotifier::~DedicatedNotifier()
{
    _stopTimer();
}

void DedicatedNotifier::reset()
{
    // Requests still waiting noted the old epoch and drop their results when they resume. Dropping
    // the flight keeps the next refresh from joining a fetch of the previous session; the callers
    // already joined hold their own pointer to it and still get their answer.
    ++_epoch;
    _inFlight.reset();
    _stopTimer();
    // Removal functions handed out earlier find nothing to erase from now on. The id counter is
    // not set back, so an old one can't remove a request made after the reset either.
    _pollRequests.clear();
    _currentInterval.reset();
    _machinesAcceptedMs.reset();
    setValue(DedicatedState{.machinesGen = _listGen});
}

// This and the refresh methods below need the object to be owned by a shared_ptr, or
// shared_from_this throws. The coroutine keeps that pointer as its parameter, so the notifier
// outlives each wait.
QCoro::Task<bool> DedicatedNotifier::refreshCatalog()
{
    return _refreshCatalog(shared_from_this());
}

QCoro::Task<bool> DedicatedNotifier::refreshMachines(bool force)
{
    return _refreshMachines(shared_from_this(), force);
}

QCoro::Task<void> DedicatedNotifier::refreshPendingOrders()
{
    return _refreshPendingOrders(shared_from_this());
}

QCoro::Task<void> DedicatedNotifier::refreshAll()
{
    return _refreshAll(shared_from_this(), false);
}

QCoro::Task<void> DedicatedNotifier::loadAll()
{
    return _refreshAll(shared_from_this(), true);
}

bool DedicatedNotifier::machinesFresh(common::Duration window) const
{
    // Monotonic time, so a change of the wall clock neither ages nor renews the list. A list
    // accepted at 1000 ms with a window of 5000 ms is fresh up to 5999 and no longer at 6000;
    // without an accepted list the answer is false.
    return _machinesAcceptedMs && common::scheduler().monotonicMs() - *_machinesAcceptedMs < window.count();
}

QCoro::Task<void> DedicatedNotifier::_refreshAll(std::shared_ptr<DedicatedNotifier> self, bool keepFreshMachines)
{
    // Tasks start running when they are created, so all the requests are under way before the
    // first wait below and overlap instead of queueing. Their bool results are dropped here; a
    // failure shows in the state or the log.
    const bool fetchMachines = !keepFreshMachines || !self->machinesFresh(limits::freshMachines);
    auto catalog = self->refreshCatalog();
    std::optional<QCoro::Task<bool>> machines;
    if (fetchMachines) {
        machines.emplace(self->refreshMachines());
    }
    auto orders = self->refreshPendingOrders();
    co_await std::move(catalog);
    if (machines) {
        co_await std::move(*machines);
    }
    co_await std::move(orders);
}

QCoro::Task<bool> DedicatedNotifier::_refreshCatalog(std::shared_ptr<DedicatedNotifier> self)
{
    const int epoch = self->_epoch;
    try {
        auto read = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(read);
        if (!token || self->_epoch != epoch) {
            co_return false;
        }
        auto offers = dedicatedServiceProvider()->offers(*token);
        DedicatedCatalog catalog = co_await std::move(offers);
        if (self->_epoch != epoch) {
            co_return false;
        }
        self->update([&](DedicatedState state) {
            state.catalog = providers::AsyncValue<DedicatedCatalog>::data(std::move(catalog));
            return state;
        });
        co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self->_epoch != epoch) {
            co_return false;
        }
        common::commonPrint().log(u"dedicated catalog failed: "_s + common::errorText(error), LogLevel::debug);
        // An error is published only when there is no catalog to show. Otherwise the old one stays
        // and the failure is just logged and returned as false.
        if (!self->state().catalog.hasValue()) {
            self->update([&](DedicatedState state) {
                state.catalog = providers::AsyncValue<DedicatedCatalog>::error(error);
                return state;
            });
        }
        co_return false;
    }
}

QCoro::Task<bool> DedicatedNotifier::_refreshMachines(std::shared_ptr<DedicatedNotifier> self, bool force)
{
    // A joined caller gets the result of the fetch already running. The local pointer keeps that
    // flight alive even if a reset or a forced refresh replaces the member meanwhile.
    if (!force && self->_inFlight) {
        const std::shared_ptr<Flight> flight = self->_inFlight;
        co_return co_await flight->done.future();
    }
    const auto flight = std::make_shared<Flight>();
    self->_inFlight = flight;
    auto fetch = _fetchMachines(self);
    const bool result = co_await std::move(fetch);
    // A forced refresh may have put its own flight here, which must stay joinable. The member is
    // cleared before the flight completes, so a waiter that resumes and refreshes again starts a
    // new fetch rather than joining a finished one.
    if (self->_inFlight == flight) {
        self->_inFlight.reset();
    }
    flight->done.complete(result);
    co_return result;
}

QCoro::Task<bool> DedicatedNotifier::_fetchMachines(std::shared_ptr<DedicatedNotifier> self)
{
    const int epoch = self->_epoch;
    const int sequence = ++self->_fetchSeq;
    // If fetch 5 is forced while fetch 4 waits, fetch 4 finds the sequence at 5 and leaves the
    // state alone. It still returns true: being overtaken is no failure and must not make the
    // polling back off.
    const auto stale = [&] { return self->_epoch != epoch || self->_fetchSeq != sequence; };
    try {
        auto read = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(read);
        if (self->_epoch != epoch) {
            co_return true;
        }
        if (!token) {
            co_return false;
        }
        auto fetch = dedicatedServiceProvider()->machines(*token);
        QList<DedicatedMachine> machines = co_await std::move(fetch);
        if (stale()) {
            co_return true;
        }
        // The generation and the time of acceptance are set before the update, so whoever reacts
        // to the new state already finds the list fresh.
        const qint64 generation = ++self->_listGen;
        self->_machinesAcceptedMs = common::scheduler().monotonicMs();
        self->update([&](DedicatedState state) {
            state.machines = providers::AsyncValue<QList<DedicatedMachine>>::data(std::move(machines));
            state.machinesGen = generation;
            return state;
        });
        co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (stale()) {
            co_return true;
        }
        common::commonPrint().log(u"dedicated machines failed: "_s + common::errorText(error), LogLevel::debug);
        if (!self->state().machines.hasValue()) {
            self->update([&](DedicatedState state) {
                state.machines = providers::AsyncValue<QList<DedicatedMachine>>::error(error);
                return state;
            });
        }
        co_return false;
    }
}

QCoro::Task<void> DedicatedNotifier::_refreshPendingOrders(std::shared_ptr<DedicatedNotifier> self)
{
    const int epoch = self->_epoch;
    try {
        auto read = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(read);
        if (!token || self->_epoch != epoch) {
            co_return;
        }
        auto fetch = dedicatedPendingOrdersFetcherProvider()(*token);
        const QList<store::Order> orders = co_await std::move(fetch);
        if (self->_epoch != epoch) {
            co_return;
        }
        QList<store::Order> pending;
        std::copy_if(orders.begin(), orders.end(), std::back_inserter(pending), &isPendingDedicatedOrder);
        // The previous orders are replaced as a whole, and only after a complete fetch; the
        // handler below leaves the state untouched.
        self->update([&](DedicatedState state) {
            state.pendingOrders = std::move(pending);
            return state;
        });
    } catch (...) {
        common::commonPrint().log(u"dedicated pending orders failed: "_s + common::errorText(std::current_exception()),
                                  LogLevel::debug);
    }
}

void DedicatedNotifier::updateMachine(qint64 id,
                                      const std::function<DedicatedMachine(const DedicatedMachine &)> &change)
{
    // The result is put back by its own id, so `change` must keep the id, or the wrong entry or
    // none is replaced.
    if (const std::optional<DedicatedMachine> current = state().machine(id)) {
        replaceMachine(change(*current));
    }
}

void DedicatedNotifier::replaceMachine(const DedicatedMachine &machine)
{
    const DedicatedState current = state();
    if (!current.machines.value()) {
        return;
    }
    QList<DedicatedMachine> list = *current.machines.value();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const DedicatedMachine &entry) { return entry.id == machine.id; });
    if (found == list.end()) {
        return;
    }
    *found = machine;
    DedicatedState next = current;
    // Only the list changes, not its kind: a value shown during a reload stays loading, and one
    // kept after a failure keeps its error. Generation and acceptance time stay too, since nothing
    // new came from the panel.
    next.machines =
        current.machines.kind() == providers::AsyncValue<QList<DedicatedMachine>>::Kind::data
            ? providers::AsyncValue<QList<DedicatedMachine>>::data(std::move(list))
        : current.machines.isLoading()
            ? providers::AsyncValue<QList<DedicatedMachine>>::loading(std::move(list))
            : providers::AsyncValue<QList<DedicatedMachine>>::error(current.machines.error(), std::move(list));
    setValue(std::move(next));
}

DedicatedNotifier::CancelPolling DedicatedNotifier::requestPolling(common::Duration interval)
{
    const int id = _nextPollId++;
    _pollRequests.emplace(id, interval);
    // Adding or removing a request restarts the wait from zero and ends any back-off. With
    // requests of 5 s and 30 s the timer runs at 5 s; once the first is removed it runs at 30 s.
    _reschedule();
    return [weak = weak_from_this(), id] {
        const auto self = weak.lock();
        if (self && self->_pollRequests.erase(id) > 0) {
            self->_reschedule();
        }
    };
}

std::optional<common::Duration> DedicatedNotifier::_baseInterval() const
{
    if (_pollRequests.empty()) {
        return std::nullopt;
    }
    return std::min_element(_pollRequests.begin(), _pollRequests.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->second;
}

void DedicatedNotifier::_stopTimer()
{
    if (_pollTimer) {
        _pollTimer->cancel();
        _pollTimer.reset();
    }
}

void DedicatedNotifier::_reschedule()
{
    _stopTimer();
    const std::optional<common::Duration> base = _baseInterval();
    _currentInterval = base;
    if (base) {
        _arm(*base);
    }
}

void DedicatedNotifier::_arm(common::Duration interval)
{
    _stopTimer();
    const int epoch = _epoch;
    // The timer holds a weak pointer, so a pending tick does not keep the notifier alive. The
    // epoch travels along to tell the tick whether a reset came in between.
    _pollTimer = common::scheduler().singleShot(interval, [weak = weak_from_this(), epoch] {
        if (const auto self = weak.lock()) {
            common::detach(_tick(self, epoch));
        }
    });
}

QCoro::Task<void> DedicatedNotifier::_tick(std::shared_ptr<DedicatedNotifier> self, int epoch)
{
    // The fired timer is cleared first, so that a timer found after the waits below can only be
    // one armed by a new or removed polling request.
    self->_pollTimer.reset();
    if (self->_epoch != epoch) {
        co_return;
    }
    bool foreground = true;
    try {
        auto ask = support::supportForeground()();
        foreground = co_await std::move(ask);
    } catch (...) {
        // When the foreground check itself fails, the tick polls as if in the foreground.
        foreground = true;
    }
    if (self->_epoch != epoch) {
        co_return;
    }
    bool ok = true;
    if (foreground) {
        auto refresh = _refreshMachines(self, false);
        ok = co_await std::move(refresh);
    }
    const std::optional<common::Duration> base = self->_baseInterval();
    // If a request was added or removed during the waits, its timer already carries the chain on,
    // and arming here would replace it. Without requests the chain ends.
    if (self->_epoch != epoch || self->_pollTimer || !base) {
        co_return;
    }
    common::Duration next = *base;
    if (!ok) {
        // With a base of 10 s and a cap of 60 s, failures in a row give 20, 40, 60 and 60 s. A
        // base of 90 s stays at 90, because the limit is never below the base. A success, or a
        // tick in the background, returns to the base.
        const common::Duration doubled = 2 * self->_currentInterval.value_or(*base);
        next = std::min(doubled, std::max(*base, limits::backoffCap));
    }
    self->_currentInterval = next;
    self->_arm(next);
}

const providers::SliceProvider<DedicatedNotifier> dedicatedProvider{
    u"dedicatedProvider"_s, [] { return std::make_shared<DedicatedNotifier>(); }, providers::SliceLifetime::container};

std::shared_ptr<DedicatedNotifier> machinesNotifier()
{
    return providers::notifier(dedicatedProvider);
}

DedicatedEnvironment &DedicatedEnvironment::fallbackInstance()
{
    return defaultEnvironment();
}

} // namespace pannel::dedicated
