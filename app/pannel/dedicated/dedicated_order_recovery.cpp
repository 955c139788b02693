/*
 * Finds out whether an order request that failed midway created an order after all.
 * isUncertainOrderError sorts the failures that leave this open from those that don't;
 * recoverUncertainOrder then fetches the user's orders again and compares them with those known
 * before the attempt. The outcome is a kind, with an order attached only when exactly one fits.
 * The remaining functions turn such an order into text for the dialogs.
 */
#include "dedicated_order_recovery.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include "common/api_exception.h"
#include "common/checked_number.h"
#include "common/exceptions.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_pricing.h"
#include "pannel/payment_order_kind.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

// The order's total in whole cents, rounded half away from zero; none
// without one or beyond the money bound.
std::optional<qint64> orderCents(const store::Order &order)
{
    if (!order.totalAmount) {
        return std::nullopt;
    }
    return common::checkedWhole(*order.totalAmount, {.name = "total_amount",
                                                     .low = -common::maxMoneyCents,
                                                     .high = common::maxMoneyCents,
                                                     .rounding = common::WholeNumberRule::Rounding::nearest});
}

} // namespace

bool isUncertainOrderError(const std::exception_ptr &error)
{
    if (!error) {
        return false;
    }
    // An exception_ptr can't be inspected directly, so it is thrown again to be sorted by type. A
    // reply of 408 or 503 counts as uncertain, one of 422 does not, and neither does an exception
    // of another type.
    try {
        std::rethrow_exception(error);
    } catch (const common::NetworkException &network) {
        switch (network.kind()) {
        case common::NetworkException::Kind::timeout:
        case common::NetworkException::Kind::connection:
        case common::NetworkException::Kind::cancelled:
            return true;
        default:
            return false;
        }
    } catch (const common::ApiException &api) {
        return api.statusCode() == 408 || api.statusCode() >= 500;
    } catch (...) {
        return false;
    }
}

QList<store::Order> justCreatedDedicatedOrders(const QList<store::Order> &orders, qint64 amount,
                                               const QList<store::Order> &ordersBefore, const QString &planName,
                                               qint64 since)
{
    QSet<QString> known;
    for (const store::Order &order : ordersBefore) {
        if (order.tradeNo) {
            known.insert(*order.tradeNo);
        }
    }
    QList<store::Order> found;
    for (const store::Order &order : orders) {
        // Without a trade number an order can't be told from the earlier ones, so it is never a
        // candidate.
        if (!order.tradeNo || order.tradeNo->isEmpty() || !isPendingDedicatedOrder(order)
            || known.contains(*order.tradeNo)) {
            continue;
        }
        // With the slack of 600 seconds and `since` at 100000, an order created at 99400 passes
        // and one at 99399 does not. One without a creation time is left out.
        if (!order.createdAt || *order.createdAt < since - limits::orderCreatedSlackSeconds) {
            continue;
        }
        // An order without a usable total yields an empty optional, which differs from every
        // amount, so it is skipped as well.
        if (orderCents(order) != amount) {
            continue;
        }
        if (!order.plan || order.plan->name != planName) {
            continue;
        }
        found.append(order);
    }
    return found;
}

std::optional<DedicatedPeriod> periodOfOrder(const std::optional<QString> &period)
{
    if (!period) {
        return std::nullopt;
    }
    // The dedicated API keys are tried first, then the plan price keys: "half_year_price" gives
    // halfYearly, while an unknown text gives none and leaves the choice to the caller.
    if (const std::optional<DedicatedPeriod> direct = periodFromApi(*period)) {
        return direct;
    }
    static const std::pair<const char16_t *, DedicatedPeriod> planKeys[] = {
        {u"month_price", DedicatedPeriod::monthly},        {u"quarter_price", DedicatedPeriod::quarterly},
        {u"half_year_price", DedicatedPeriod::halfYearly}, {u"year_price", DedicatedPeriod::yearly},
        {u"two_year_price", DedicatedPeriod::twoYearly},   {u"three_year_price", DedicatedPeriod::threeYearly},
    };
    for (const auto &[key, value] : planKeys) {
        if (*period == QStringView(key)) {
            return value;
        }
    }
    return std::nullopt;
}

FoundOrderText foundOrderText(const store::Order &order, const QString &fallbackName, DedicatedPeriod fallbackPeriod)
{
    FoundOrderText text;
    // A missing or out-of-range total is shown as 0 here, unlike in the search above, where such
    // an order never matches.
    text.cents = orderCents(order).value_or(0);
    const QString planName = order.plan ? order.plan->name : QString();
    text.name = planName.isEmpty() ? fallbackName : planName;
    text.line = dedicatedPeriodLabel(periodOfOrder(order.period).value_or(fallbackPeriod)) + u" · "_s
                + dedicatedYuan(text.cents);
    if (order.createdAt) {
        text.created = QDateTime::fromSecsSinceEpoch(*order.createdAt).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    }
    return text;
}

QCoro::Task<RecoveryResult> recoverUncertainOrder(RecoveryRequest request)
{
    // Checked before any request is made: without the earlier orders each unpaid one would look
    // new. An empty list is different, as it says that there were none.
    if (!request.ordersBefore) {
        co_return RecoveryResult{RecoveryKind::noKnownOrders, std::nullopt};
    }
    QList<store::Order> orders;
    try {
        auto fetch = dedicatedPendingOrdersFetcherProvider()(request.token);
        orders = co_await std::move(fetch);
    } catch (...) {
        // A closed page takes precedence over the failed fetch, so no result asks for a dialog on
        // a page that is gone.
        co_return RecoveryResult{request.page.isShown() ? RecoveryKind::refetchFailed : RecoveryKind::pageClosed,
                                 std::nullopt};
    }
    if (!request.page.isShown()) {
        co_return RecoveryResult{RecoveryKind::pageClosed, std::nullopt};
    }
    // Runs on its own with a fetch of its own, to bring the shared state up to date; the search
    // below uses the orders already fetched and doesn't wait for it.
    common::detach(providers::notifier(dedicatedProvider)->refreshPendingOrders());
    const QList<store::Order> candidates =
        justCreatedDedicatedOrders(orders, request.amount, *request.ordersBefore, request.planName, request.since);
    if (candidates.isEmpty()) {
        co_return RecoveryResult{RecoveryKind::noCandidate, std::nullopt};
    }
    if (candidates.size() == 1) {
        co_return RecoveryResult{RecoveryKind::oneCandidate, candidates.first()};
    }
    // With several matches no order is handed over, since nothing tells which one belongs to the
    // attempt.
    co_return RecoveryResult{RecoveryKind::severalCandidates, std::nullopt};
}

} // namespace pannel::dedicated
