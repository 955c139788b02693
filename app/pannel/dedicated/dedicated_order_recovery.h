#pragma once

#include <exception>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/dedicated/dedicated_models.h"
#include "pannel/order_model.h"
#include "pannel/payment_seams.h"

// Placing a purchase or a renewal creates an unpaid order on the panel.
// When the request fails in a way that leaves open whether the order was
// created, the pages look for it among the user's orders instead of
// ordering twice.

namespace pannel::dedicated {

// A time-out, a lost connection, a cancelled request, or a reply of 408 or
// 500 and above: the panel may have created the order.
[[nodiscard]] bool isUncertainOrderError(const std::exception_ptr &error);

// The unpaid dedicated orders of `orders` that the failed attempt must have
// created: a trade number not among `ordersBefore`, the attempt's amount
// (the total rounded half away from zero) and plan name, and a creation
// time no more than 10 minutes before `since`. The trade numbers decide;
// the time is only a coarse bound, so a client clock that runs ahead of the
// panel's still finds the order.
[[nodiscard]] QList<store::Order> justCreatedDedicatedOrders(const QList<store::Order> &orders, qint64 amount,
                                                             const QList<store::Order> &ordersBefore,
                                                             const QString &planName, qint64 since);

// What the search after an uncertain failure found.
enum class RecoveryKind {
    // The orders before the attempt are not known: new ones cannot be told apart.
    noKnownOrders,
    // The orders could not be fetched again.
    refetchFailed,
    noCandidate,
    oneCandidate,
    severalCandidates,
    // The page went away while the orders were fetched.
    pageClosed
};

struct RecoveryResult
{
    RecoveryKind kind = RecoveryKind::noCandidate;
    // The order of oneCandidate.
    std::optional<store::Order> order;
};

struct RecoveryRequest
{
    QString token;
    // The price of the period that was ordered, in cents.
    qint64 amount = 0;
    std::optional<QList<store::Order>> ordersBefore;
    QString planName;
    // The clock just before the attempt, in epoch seconds.
    qint64 since = 0;
    PageLifetime page;
};

// The period of an order's period text: a dedicated API key, or a plan
// price key ("month_price" ... "three_year_price"); none otherwise.
[[nodiscard]] std::optional<DedicatedPeriod> periodOfOrder(const std::optional<QString> &period);

// What the found-order dialogs show of an order: its plan name (else
// `fallbackName`), "period · ¥amount" with the order's own amount, and its
// creation time "yyyy-MM-dd HH:mm" in local time ("" without one).
struct FoundOrderText
{
    QString name;
    QString line;
    QString created;
    qint64 cents = 0;
};
[[nodiscard]] FoundOrderText foundOrderText(const store::Order &order, const QString &fallbackName,
                                            DedicatedPeriod fallbackPeriod);

// Fetches the orders again (with the pending-orders fetcher), starts the
// refresh of the unpaid dedicated orders and looks for the attempt's order.
[[nodiscard]] QCoro::Task<RecoveryResult> recoverUncertainOrder(RecoveryRequest request);

} // namespace pannel::dedicated
