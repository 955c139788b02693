/*
 * Sorts store orders by type, status and period without keeping state of its own; the one routine
 * that waits repeats a lookup supplied by the caller until it yields a paid machine's id. Pending
 * orders are split in two: ordinary ones are collected for cancelling, while dedicated ones make
 * the purchase gate ask.
 */
#include "payment_order_kind.h"

#include <algorithm>

#include "common/common_print.h"
#include "common/future_ext.h"

using namespace Qt::StringLiterals;

namespace pannel {

PaymentOrderKind paymentKindFor(std::optional<qint64> machineId, const std::optional<QString> &period,
                                std::optional<qint64> orderType)
{
    // The type is tested before the period, so a dedicated order stays dedicated even with the
    // deposit period. A missing type or period equals neither constant, and an order lacking both
    // is a plan.
    if (orderType == store::dedicatedOrderType) {
        return machineId ? PaymentOrderKind::dedicatedRenew : PaymentOrderKind::dedicatedNew;
    }
    return period == store::depositPeriod ? PaymentOrderKind::deposit : PaymentOrderKind::plan;
}

bool isPendingDedicatedOrder(const store::Order &order)
{
    return order.type == store::dedicatedOrderType && order.status == store::order_status::pending;
}

std::optional<qint64> machineIdFromOrderDetail(const Json &envelope)
{
    const Json &data = field(envelope, "data");
    if (!data.is_object()) {
        return std::nullopt;
    }
    const std::optional<qint64> id = asIntOrNull(field(data, "machine_id"));
    return id && *id > 0 ? id : std::nullopt;
}

QCoro::Task<std::optional<qint64>> resolvePaidMachineId(QString tradeNo, MachineIdFetch fetch)
{
    for (int attempt = 1; attempt <= paidMachineAttempts; ++attempt) {
        // Declared inside the loop, so an attempt that throws leaves it empty and is retried like
        // one that found nothing.
        std::optional<qint64> id;
        try {
            auto task = fetch(tradeNo);
            id = co_await std::move(task);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"paid machine lookup failed: "_s + QString::fromUtf8(error.what()),
                                      LogLevel::debug);
        }
        if (id) {
            co_return id;
        }
        // Five attempts have four waits between them, so a search without result spends 8 s in
        // delays alone.
        if (attempt < paidMachineAttempts) {
            co_await common::delay(paidMachineRetryDelay);
        }
    }
    co_return std::nullopt;
}

QList<store::Order> plainPendingOrdersToCancel(const QList<store::Order> &orders)
{
    QList<store::Order> pending;
    for (const store::Order &order : orders) {
        if (order.status == store::order_status::pending && order.period != store::depositPeriod
            && order.type != store::dedicatedOrderType) {
            pending.append(order);
        }
    }
    return pending;
}

PlanPurchaseGate planPurchaseGate(const QList<store::Order> &orders)
{
    const auto any = [&orders](auto predicate) { return std::any_of(orders.begin(), orders.end(), predicate); };
    if (any([](const store::Order &order) { return order.status == store::order_status::processing; })) {
        return PlanPurchaseGate::blockedProcessing;
    }
    if (any(isPendingDedicatedOrder)) {
        return PlanPurchaseGate::askDedicated;
    }
    // Also reached with an empty list, for which any_of is false, and with ordinary pending
    // orders, which do not hold up a purchase.
    return PlanPurchaseGate::proceed;
}

} // namespace pannel
