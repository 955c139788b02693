#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "pannel/dedicated/dedicated_models.h"
#include "pannel/dedicated/dedicated_service.h"
#include "pannel/order_model.h"
#include "providers/async_value.h"
#include "providers/slice.h"
#include "qel_export.h"

namespace pannel::dedicated {

// The client-side picture of the user's dedicated machines: the offer
// catalog, the machine list and the unpaid dedicated orders. The catalog and
// the list keep their last data while they reload or after a failed reload.
struct DedicatedState
{
    providers::AsyncValue<DedicatedCatalog> catalog = providers::AsyncValue<DedicatedCatalog>::loading();
    providers::AsyncValue<QList<DedicatedMachine>> machines = providers::AsyncValue<QList<DedicatedMachine>>::loading();
    QList<store::Order> pendingOrders;
    // Grows by one with every machine list accepted from the panel, across
    // sign-outs too.
    qint64 machinesGen = 0;

    // The machine of the list's value; none without a value or such a machine.
    [[nodiscard]] std::optional<DedicatedMachine> machine(qint64 id) const;
};

} // namespace pannel::dedicated

// Every state stored is news: the records inside compare by identity.
template<>
struct providers::ChangeTest<pannel::dedicated::DedicatedState>
{
    [[nodiscard]] static bool changed(const pannel::dedicated::DedicatedState &,
                                      const pannel::dedicated::DedicatedState &)
    {
        return true;
    }
};

namespace pannel::dedicated {

using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;
using Clock = std::function<QDateTime()>;
using PendingOrdersFetcher = std::function<QCoro::Task<QList<store::Order>>(QString token)>;

// What every dedicated operation reads at the time it runs: the service,
// the access token, "now" and the fetch of the user's orders. Start-up
// uses the defaults; a test installs its own.
struct DedicatedEnvironment : public common::ProcessInstance<DedicatedEnvironment>
{
    std::shared_ptr<DedicatedService> service;
    // The process-wide token when not empty, else the stored "access_token"
    // when not empty, else none.
    TokenSource token;
    // The scheduler's time unless replaced.
    Clock clock;
    // OrderService::fetchUserOrders on a new panel client.
    PendingOrdersFetcher pendingOrdersFetcher;

    [[nodiscard]] static DedicatedEnvironment defaults();
    // Nothing installed: the defaults.
    [[nodiscard]] static DedicatedEnvironment &fallbackInstance();
};

[[nodiscard]] inline std::shared_ptr<DedicatedService> dedicatedServiceProvider()
{
    return DedicatedEnvironment::instance().service;
}
[[nodiscard]] inline TokenSource dedicatedTokenProvider()
{
    return DedicatedEnvironment::instance().token;
}
[[nodiscard]] inline Clock dedicatedClockProvider()
{
    return DedicatedEnvironment::instance().clock;
}
[[nodiscard]] inline PendingOrdersFetcher dedicatedPendingOrdersFetcherProvider()
{
    return DedicatedEnvironment::instance().pendingOrdersFetcher;
}

// Loads the catalog, the machine list and the unpaid dedicated orders on
// request and publishes them as one DedicatedState. Every result that comes
// after a sign-out (the epoch) or, for machine lists, after a newer fetch
// (the fetch sequence) is dropped. One one-shot timer polls the machine list
// at the smallest interval asked for, only in the foreground, backing off
// after failures up to 60 s (or the base interval when that is longer).
class QEL_EXPORT DedicatedNotifier final : public providers::Slice<DedicatedState>,
                                           public std::enable_shared_from_this<DedicatedNotifier>
{
public:
    using CancelPolling = std::function<void()>;

    DedicatedNotifier() = default;
    ~DedicatedNotifier() override;
    Q_DISABLE_COPY_MOVE(DedicatedNotifier)

    [[nodiscard]] DedicatedState build() const override { return {}; }
    void onUpdate(const DedicatedState &) override { }
    // Every state stored is news.
    [[nodiscard]] bool changed(const DedicatedState &, const DedicatedState &) const override { return true; }

    // Sign-out: later results of earlier requests are dropped, polling stops
    // and the state starts again (the list generation keeps growing).
    void reset();
    // True when a catalog was stored.
    [[nodiscard]] QCoro::Task<bool> refreshCatalog();
    // False only without a token or when the fetch failed. Without `force`
    // the call joins a refresh in flight.
    [[nodiscard]] QCoro::Task<bool> refreshMachines(bool force = false);
    // Never fails; a failure keeps the previous list.
    [[nodiscard]] QCoro::Task<void> refreshPendingOrders();
    [[nodiscard]] QCoro::Task<void> refreshAll();
    // What a view that starts asks for: refreshAll, except that a machine
    // list accepted within limits::freshMachines is kept (a fetch in flight
    // is joined).
    [[nodiscard]] QCoro::Task<void> loadAll();
    // True when the current machine list was accepted from the panel less
    // than `window` ago.
    [[nodiscard]] bool machinesFresh(common::Duration window) const;
    // Adds a polling request; the function returned removes it (once).
    [[nodiscard]] CancelPolling requestPolling(common::Duration interval);
    // Replaces the machine of the current list by what `change` makes of it;
    // nothing when the list lacks it. The list generation stays.
    void updateMachine(qint64 id, const std::function<DedicatedMachine(const DedicatedMachine &)> &change);
    void replaceMachine(const DedicatedMachine &machine);

    // For tests and the views: the interval the next tick is armed with.
    [[nodiscard]] std::optional<common::Duration> currentInterval() const { return _currentInterval; }
    [[nodiscard]] bool isPolling() const { return _pollTimer && _pollTimer->isActive(); }

private:
    struct Flight
    {
        common::Completer<bool> done;
    };

    static QCoro::Task<void> _refreshAll(std::shared_ptr<DedicatedNotifier> self, bool keepFreshMachines);
    static QCoro::Task<bool> _refreshCatalog(std::shared_ptr<DedicatedNotifier> self);
    static QCoro::Task<bool> _refreshMachines(std::shared_ptr<DedicatedNotifier> self, bool force);
    static QCoro::Task<bool> _fetchMachines(std::shared_ptr<DedicatedNotifier> self);
    static QCoro::Task<void> _refreshPendingOrders(std::shared_ptr<DedicatedNotifier> self);
    static QCoro::Task<void> _tick(std::shared_ptr<DedicatedNotifier> self, int epoch);

    [[nodiscard]] std::optional<common::Duration> _baseInterval() const;
    void _reschedule();
    void _arm(common::Duration interval);
    void _stopTimer();

    int _epoch = 0;
    int _fetchSeq = 0;
    qint64 _listGen = 0;
    // The monotonic time the current machine list was accepted at.
    std::optional<qint64> _machinesAcceptedMs;
    std::shared_ptr<Flight> _inFlight;
    std::map<int, common::Duration> _pollRequests;
    int _nextPollId = 0;
    common::Timer _pollTimer;
    std::optional<common::Duration> _currentInterval;
};

extern const providers::SliceProvider<DedicatedNotifier> dedicatedProvider;

// The process-wide dedicated-machines slice.
[[nodiscard]] QEL_EXPORT std::shared_ptr<DedicatedNotifier> machinesNotifier();

} // namespace pannel::dedicated
