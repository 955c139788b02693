/*
 * Holds the order list as a state that is loading, filled or failed. ensureLoaded and refresh both
 * lead to _fetch, which carries a generation number and stores its result through _set only if no
 * later refresh or drop has raised that number. A refresh also starts watching the sign-in flag of
 * the installed global state, and _drop empties the list when the flag goes off.
 */
#include "orders_provider.h"

#include "common/common_print.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "pannel/order_service.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

NotLoggedInException::NotLoggedInException() : common::Error(u"Not logged in"_s) { }

OrdersNotifier::~OrdersNotifier()
{
    // The raw pointer is used only while it is still the installed state, since a replaced one may
    // be gone.
    if (_watched && core::GlobalState::installedInstance() == _watched) {
        _watched->loginStateListenable().removeListener(_listenerId);
    }
}

void OrdersNotifier::ensureLoaded()
{
    if (_started) {
        return;
    }
    common::detach(refresh());
}

QCoro::Task<void> OrdersNotifier::refresh()
{
    _started = true;
    _watchSignIn();
    const int generation = ++_generation;
    _set(state().value.reloading());
    return _fetch(shared_from_this(), generation);
}

// `self` keeps the notifier alive through the wait. A failure, the missing token included, ends as
// an error value and not as an exception to whoever awaits.
QCoro::Task<void> OrdersNotifier::_fetch(std::shared_ptr<OrdersNotifier> self, int generation)
{
    const std::optional<QString> token = core::globalState().accessToken();
    std::optional<OrdersValue> next;
    try {
        if (!token) {
            throw NotLoggedInException();
        }
        const OrderService service;
        auto fetch = service.fetchUserOrders(*token);
        next = OrdersValue::data(co_await std::move(fetch));
    } catch (...) {
        common::commonPrint().log(u"order list fetch failed: "_s + common::errorText(std::current_exception()),
                                  LogLevel::debug);
        next = OrdersValue::error(std::current_exception());
    }
    if (self->_generation == generation) {
        self->_set(std::move(*next));
    }
}

void OrdersNotifier::_watchSignIn()
{
    core::GlobalState *state = core::GlobalState::installedInstance();
    if (!state || state == _watched) {
        return;
    }
    _watched = state;
    std::weak_ptr<OrdersNotifier> weak = weak_from_this();
    _listenerId = state->loginStateListenable().addListener([weak](const bool &signedIn) {
        if (auto self = weak.lock(); self && !signedIn) {
            self->_drop();
        }
    });
}

void OrdersNotifier::_drop()
{
    // Outdates a running fetch, whose list belongs to the account that left; clearing _started
    // lets the next ensureLoaded fetch again.
    ++_generation;
    _started = false;
    _set(OrdersValue::loading());
}

void OrdersNotifier::_set(OrdersValue value)
{
    setValue(OrdersState{std::move(value), state().revision + 1});
}

const providers::SliceProvider<OrdersNotifier> ordersProvider{
    u"ordersProvider"_s, [] { return std::make_shared<OrdersNotifier>(); }, providers::SliceLifetime::container};

} // namespace pannel
