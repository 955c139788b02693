// libFuzzer target: the user's order records and what the pages make of
// them. The body is read as the order list's reply; each object of its
// "data" (or the body itself) is read as an order, shown as an order card
// and as the found-order text of the dedicated pages, and the list is
// searched for a just-created dedicated order. A card always shows an
// amount and a time, "--" when there is none to show.
#include <cstddef>
#include <cstdint>

#include "pannel/dedicated/dedicated_order_recovery.h"
#include "pannel/order_list_model.h"
#include "pannel/order_model.h"

namespace {

using pannel::Json;
using pannel::store::Order;

void check(bool promise)
{
    if (!promise) {
        __builtin_trap();
    }
}

void readOrder(const Json &value, QList<Order> &orders)
{
    try {
        orders.append(Order::fromJson(value));
    } catch (const common::Error &) {
        return;
    }
    const Order &order = orders.constLast();
    const pannel::OrderCard card = pannel::orderCardOf(order);
    check(card.amount.size() > 1);
    check(!pannel::formatOrderTimestamp(order.createdAt).isEmpty());
    check(!card.label.isEmpty() && !card.statusText.isEmpty());
    (void)pannel::dedicated::periodOfOrder(order.period);
    const pannel::dedicated::FoundOrderText text = pannel::dedicated::foundOrderText(
        order, QStringLiteral("Premium"), pannel::dedicated::DedicatedPeriod::monthly);
    check(!text.name.isEmpty() && !text.line.isEmpty());
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    const Json envelope = Json::parse(begin, begin + size, nullptr, false);
    if (envelope.is_discarded()) {
        return 0;
    }
    QList<Order> orders;
    readOrder(envelope, orders);
    for (const Json &element : pannel::field(envelope, "data")) {
        readOrder(element, orders);
    }
    // The attempt's amount, and the client's clock when it was made.
    const qint64 amount = pannel::readWholeNumber(pannel::field(envelope, "amount"), 1990);
    const qint64 since = 1'767'225'600;
    for (const Order &order : orders) {
        const QList<Order> found = pannel::dedicated::justCreatedDedicatedOrders(
            orders, amount, {}, order.plan ? order.plan->name : QString(), since);
        check(found.size() <= orders.size());
    }
    return 0;
}
