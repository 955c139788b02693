#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/panel_json.h"

namespace pannel {

// What an order detail envelope says of the payment: paid (status 3),
// cancelled (status 2), or neither yet (any other status, a refusal or a
// reply of another shape).
enum class OrderPaymentOutcome {
    pending,
    paid,
    cancelled
};
[[nodiscard]] OrderPaymentOutcome orderPaymentOutcomeOf(const Json &envelope);

// Watches one order at the panel while its gateway page is open: polls the
// order's detail every interval and reports, once, that it was paid
// (status 3) or cancelled (status 2), or that the time limit passed.
//
// Each start and each stop raises the generation, so a timer event or a
// reply of an older watch does nothing. One fetch at a time: an event that
// finds a fetch in flight (this watch's or an older one's) makes none.
// Failed polls are ignored, except a rejected sign-in (401 or 403): that
// ends the watch, like the sign-out itself, with the time-out report, and
// nothing more is sent with the old token.
class OrderPaymentWatcher
{
public:
    // Reads the order's detail envelope.
    using Fetcher = std::function<QCoro::Task<Json>(QString tradeNo, QString accessToken)>;
    using Callback = std::function<void()>;

    static constexpr common::Duration defaultInterval = std::chrono::seconds(5);
    static constexpr common::Duration defaultLimit = std::chrono::seconds(1200);

    explicit OrderPaymentWatcher(Fetcher fetcher = defaultFetcher, common::Duration interval = defaultInterval,
                                 common::Duration limit = defaultLimit);
    // Stops the watch; a fetch in flight ends without effect.
    ~OrderPaymentWatcher();
    OrderPaymentWatcher(const OrderPaymentWatcher &) = delete;
    OrderPaymentWatcher &operator=(const OrderPaymentWatcher &) = delete;

    // Ends any watch and starts a new one; the first poll comes one interval
    // later. The callbacks run after the watch has stopped. `limit` replaces
    // the watcher's own time limit for this watch.
    void start(QString accessToken, Callback onCancelled, Callback onPaid, Callback onTimedOut, QString tradeNo,
               std::optional<common::Duration> limit = std::nullopt);
    // Ends the watch, if any. Safe at any time.
    void stop();
    // Polls once now, outside the timer, when a watch runs and no fetch is
    // in flight (the success address of the gateway page is only a hint).
    void checkNow();

    [[nodiscard]] bool isWatching() const;
    [[nodiscard]] bool isInFlight() const;
    [[nodiscard]] int generation() const;

    // A new OrderService's getOrderDetails.
    [[nodiscard]] static QCoro::Task<Json> defaultFetcher(QString tradeNo, QString accessToken);

private:
    struct State;
    struct Watch;

    static void _stop(State &state);
    static void _report(const Callback &callback);
    static QCoro::Task<void> _poll(std::shared_ptr<State> state, std::shared_ptr<const Watch> watch, bool fromTimer);

    std::shared_ptr<State> _state;
};

} // namespace pannel
