/*
 * Polls one order through a fetcher and ends each watch with at most one callback. start puts a
 * new Watch into the shared State, and from then on the timer and checkNow lead to _poll, while
 * the sign-in listener can end the watch directly. Each ending with a report calls _stop first and
 * _report second. Timer and listener hold State weakly, but a running _poll owns it, so a poll can
 * outlast the watcher and then finds its generation outdated. State has no lock, so its calls must
 * not overlap across threads.
 */
#include "order_payment_watcher.h"

#include "common/api_exception.h"
#include "common/common_print.h"
#include "core/global_state.h"
#include "pannel/order_model.h"
#include "pannel/order_service.h"

using namespace Qt::StringLiterals;

namespace pannel {

OrderPaymentOutcome orderPaymentOutcomeOf(const Json &envelope)
{
    if (!isSuccess(envelope)) {
        return OrderPaymentOutcome::pending;
    }
    const Json *order = dataOf(envelope, JsonKind::object);
    if (!order) {
        return OrderPaymentOutcome::pending;
    }
    const Json &status = field(*order, "status");
    if (!status.is_number()) {
        return OrderPaymentOutcome::pending;
    }
    // Compared as a double so that 3 and 3.0 both count as paid; a status sent as the text "3" was
    // already taken as pending above.
    const double value = status.get<double>();
    if (value == double(store::order_status::completed)) {
        return OrderPaymentOutcome::paid;
    }
    if (value == double(store::order_status::cancelled)) {
        return OrderPaymentOutcome::cancelled;
    }
    return OrderPaymentOutcome::pending;
}

// One watch's fixed data, shared by the timer, the listener and running polls. Their own pointers
// keep the callbacks alive after _stop has dropped State's pointer.
struct OrderPaymentWatcher::Watch
{
    int generation = 0;
    QString accessToken;
    QString tradeNo;
    Callback onCancelled;
    Callback onPaid;
    Callback onTimedOut;
    // The monotonic reading at the start, for the tick count.
    qint64 startedMs = 0;
    common::Duration limit{};
};

struct OrderPaymentWatcher::State
{
    Fetcher fetcher;
    common::Duration interval;
    common::Duration limit;
    common::Timer timer;
    bool stopped = true;
    // Belongs to the State and not to a watch: neither _stop nor start clears it, only the poll
    // that set it does.
    bool inFlight = false;
    int generation = 0;
    std::shared_ptr<const Watch> current;
    // The sign-in flag the running watch listens to.
    core::ObservableValue<bool> *loginState = nullptr;
    int loginListener = 0;
};

OrderPaymentWatcher::OrderPaymentWatcher(Fetcher fetcher, common::Duration interval, common::Duration limit)
    : _state(std::make_shared<State>())
{
    _state->fetcher = std::move(fetcher);
    _state->interval = interval;
    _state->limit = limit;
}

OrderPaymentWatcher::~OrderPaymentWatcher()
{
    _stop(*_state);
}

void OrderPaymentWatcher::start(QString accessToken, Callback onCancelled, Callback onPaid, Callback onTimedOut,
                                QString tradeNo, std::optional<common::Duration> limit)
{
    // The old timer and listener must go before their fields are overwritten below, or the old
    // listener could no longer be removed.
    _stop(*_state);
    _state->stopped = false;
    // The generation rises twice per start: on a new watcher _stop makes it 1 and this watch gets
    // 2, and a later stop makes it 3.
    auto watch = std::make_shared<Watch>(Watch{
        .generation = ++_state->generation,
        .accessToken = std::move(accessToken),
        .tradeNo = std::move(tradeNo),
        .onCancelled = std::move(onCancelled),
        .onPaid = std::move(onPaid),
        .onTimedOut = std::move(onTimedOut),
        .startedMs = common::scheduler().monotonicMs(),
        .limit = limit.value_or(_state->limit),
    });
    _state->current = watch;
    // State holds the timer, so a strong pointer inside the timer's callback could keep both alive
    // after the watcher is gone.
    const std::weak_ptr<State> weak = _state;
    _state->timer = common::scheduler().periodic(_state->interval, [weak, watch] {
        if (auto state = weak.lock()) {
            common::detach(_poll(state, watch, true));
        }
    });
    // Signing out ends the watch at once: nothing more goes out with the
    // old token, and the page gets its button back.
    _state->loginState = &core::globalState().loginStateListenable();
    _state->loginListener = _state->loginState->addListener([weak, watch](bool signedIn) {
        auto state = weak.lock();
        if (signedIn || !state || state->stopped || state->generation != watch->generation) {
            return;
        }
        _stop(*state);
        _report(watch->onTimedOut);
    });
}

void OrderPaymentWatcher::stop()
{
    _stop(*_state);
}

void OrderPaymentWatcher::checkNow()
{
    if (!_state->stopped && _state->current && !_state->inFlight) {
        // Passing false skips the time limit, so this extra poll can report paid or cancelled even
        // when the limit has just been reached.
        common::detach(_poll(_state, _state->current, false));
    }
}

bool OrderPaymentWatcher::isWatching() const
{
    return !_state->stopped;
}

bool OrderPaymentWatcher::isInFlight() const
{
    return _state->inFlight;
}

int OrderPaymentWatcher::generation() const
{
    return _state->generation;
}

QCoro::Task<Json> OrderPaymentWatcher::defaultFetcher(QString tradeNo, QString accessToken)
{
    const OrderService orders;
    return orders.getOrderDetails(std::move(tradeNo), std::move(accessToken));
}

void OrderPaymentWatcher::_stop(State &state)
{
    state.stopped = true;
    ++state.generation;
    if (state.timer) {
        state.timer->cancel();
        state.timer.reset();
    }
    if (state.loginState) {
        state.loginState->removeListener(state.loginListener);
        state.loginState = nullptr;
    }
    state.current.reset();
}

void OrderPaymentWatcher::_report(const Callback &callback)
{
    if (!callback) {
        return;
    }
    try {
        callback();
    } catch (const std::exception &error) {
        common::commonPrint().log(u"payment watch report failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
}

QCoro::Task<void> OrderPaymentWatcher::_poll(std::shared_ptr<State> state, std::shared_ptr<const Watch> watch,
                                             bool fromTimer)
{
    const auto isCurrent = [&] { return !state->stopped && state->generation == watch->generation; };
    if (!isCurrent()) {
        co_return;
    }
    if (fromTimer) {
        // Whole intervals since the start; a busy loop can skip some.
        const qint64 ticks = (common::scheduler().monotonicMs() - watch->startedMs) / state->interval.count();
        // With a 5 s interval and a 1200 s limit, 1199999 ms is 239 whole ticks and still polls;
        // 1200000 ms is 240 and ends the watch. A limit between ticks takes effect at the next
        // one: 12 s ends at 15 s. The interval is a divisor and must not be 0.
        if (ticks * state->interval.count() >= watch->limit.count()) {
            _stop(*state);
            _report(watch->onTimedOut);
            co_return;
        }
    }
    if (!core::globalState().isLoggedIn()) {
        // Signed out meanwhile: the old token is not sent again.
        _stop(*state);
        _report(watch->onTimedOut);
        co_return;
    }
    // Tested after the limit and the sign-in, so a fetch that hangs holds back new requests but
    // not the end of the watch.
    if (state->inFlight) {
        co_return;
    }
    state->inFlight = true;
    Json envelope;
    try {
        auto fetch = state->fetcher(watch->tradeNo, watch->accessToken);
        envelope = co_await std::move(fetch);
    } catch (const common::ApiException &error) {
        state->inFlight = false;
        // The rejected token may be that of an older watch, which must not end the one running
        // now.
        if (error.isAuthRejection() && isCurrent()) {
            _stop(*state);
            _report(watch->onTimedOut);
        }
        co_return;
    } catch (const std::exception &error) {
        common::commonPrint().log(u"order poll failed: "_s + QString::fromUtf8(error.what()), LogLevel::debug);
        state->inFlight = false;
        co_return;
    }
    state->inFlight = false;
    // The watch may have been stopped or replaced during the await; its reply is then dropped,
    // even one that says paid.
    if (!isCurrent()) {
        co_return;
    }
    switch (orderPaymentOutcomeOf(envelope)) {
    case OrderPaymentOutcome::paid:
        // Stopping comes before the report so that the callback may call start again; in the other
        // order this _stop would end the new watch.
        _stop(*state);
        _report(watch->onPaid);
        break;
    case OrderPaymentOutcome::cancelled:
        _stop(*state);
        _report(watch->onCancelled);
        break;
    case OrderPaymentOutcome::pending:
        break;
    }
}

} // namespace pannel
