#pragma once

#include <memory>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/exceptions.h"
#include "pannel/order_model.h"
#include "providers/async_value.h"
#include "providers/slice.h"

namespace core {
class GlobalState;
}

namespace pannel {

// The order list was asked for without an access token.
class NotLoggedInException final : public common::Error
{
public:
    NotLoggedInException();
};

using OrdersValue = providers::AsyncValue<QList<store::Order>>;

// The held order list and a count of its changes, which alone tells one
// state from the next.
struct OrdersState
{
    OrdersValue value = OrdersValue::loading();
    int revision = 0;

    bool operator==(const OrdersState &other) const { return revision == other.revision; }
};

// The signed-in user's orders, held for the whole process: the first page
// that shows them starts the fetch, and only a refresh fetches again. The
// newest fetch wins; an older one that ends later changes nothing. The
// held list (or failure) is dropped when the sign-in flag goes off, so the
// next account never sees it.
class OrdersNotifier final : public providers::Slice<OrdersState>, public std::enable_shared_from_this<OrdersNotifier>
{
public:
    OrdersNotifier() = default;
    ~OrdersNotifier() override;

    [[nodiscard]] OrdersState build() const override { return {}; }
    void onUpdate(const OrdersState &) override { }

    // The first fetch, once; later calls do nothing while a value is held
    // or a fetch runs.
    void ensureLoaded();
    // A new fetch; the shown value stays while it runs. Ends with it.
    [[nodiscard]] QCoro::Task<void> refresh();
    // Whether a fetch has ever started since the last drop.
    [[nodiscard]] bool isStarted() const { return _started; }

private:
    static QCoro::Task<void> _fetch(std::shared_ptr<OrdersNotifier> self, int generation);
    void _watchSignIn();
    void _drop();
    void _set(OrdersValue value);

    bool _started = false;
    int _generation = 0;
    core::GlobalState *_watched = nullptr;
    int _listenerId = 0;
};

extern const providers::SliceProvider<OrdersNotifier> ordersProvider;

} // namespace pannel
