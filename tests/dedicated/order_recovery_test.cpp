// Order recovery: which failures leave an order uncertain and which orders
// a failed attempt must have created, a client clock that runs ahead
// included.
#include <gtest/gtest.h>

#include "common/api_exception.h"
#include "common/exceptions.h"
#include "pannel/dedicated/dedicated_order_recovery.h"

using namespace Qt::StringLiterals;
using namespace pannel::dedicated;

namespace {

// Taking the error by value makes E its concrete type, which make_exception_ptr then stores. An
// exception_ptr can be told apart only by rethrowing it, so an error passed in as its base class
// would lose the kind or status the check needs.
template<typename E>
std::exception_ptr failure(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// A failure is uncertain when the panel may have acted before it: no answer came, or the status
// was 408, 500 or 502. A definite refusal (400, 401), an unusable reply or a null pointer must not
// start a search for an order.
TEST(DedicatedOrderRecovery, uncertainFailures)
{
    using Kind = common::NetworkException::Kind;
    const struct
    {
        const char *name;
        std::exception_ptr error;
        bool uncertain;
    } cases[] = {
        {"time-out", failure(common::NetworkException(Kind::timeout, u"t"_s)), true},
        {"connection", failure(common::NetworkException(Kind::connection, u"c"_s)), true},
        {"cancelled", failure(common::NetworkException(Kind::cancelled, u"c"_s)), true},
        {"bad response", failure(common::NetworkException(Kind::badResponse, u"b"_s, 404)), false},
        {"408", failure(common::ApiException(408)), true},
        {"502", failure(common::ApiException(502, u"gateway"_s)), true},
        {"500", failure(common::ApiException(500)), true},
        {"400", failure(common::ApiException(400, u"bad"_s)), false},
        {"401", failure(common::ApiException(401)), false},
        {"reply check", failure(common::Error(u"Panel did not return trade_no"_s)), false},
        {"none", nullptr, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isUncertainOrderError(c.error), c.uncertain) << c.name;
    }
}

// Builds an unpaid dedicated order that matches the search unless an argument differs. Passing
// std::nullopt as the plan leaves it unset, which is not the same as an order with another plan
// name.
pannel::store::Order order(const QString &tradeNo, double amount, qint64 createdAt,
                           std::optional<QString> plan = u"Premium"_s)
{
    pannel::store::Order result;
    result.tradeNo = tradeNo;
    result.totalAmount = amount;
    result.type = pannel::store::dedicatedOrderType;
    result.status = 0;
    result.createdAt = createdAt;
    if (plan) {
        result.plan = pannel::store::OrderPlan{.name = *plan};
    }
    return result;
}

TEST(DedicatedOrderRecovery, newOrdersAreFoundByTradeNumberAmountAndPlan)
{
    // Times are in seconds. Orders up to 30 s older than this still match and one 660 s older does
    // not, so the limit lies somewhere between the two.
    const qint64 since = 1'800'000'000;
    pannel::store::Order paid = order(u"paid"_s, 1990, since);
    paid.status = 1;
    pannel::store::Order untyped = order(u"untyped"_s, 1990, since);
    untyped.type = 1;
    const QList<pannel::store::Order> before = {order(u"old"_s, 1990, since)};
    const struct
    {
        const char *name;
        pannel::store::Order order;
        qint64 amount;
        bool found;
    } cases[] = {
        {"a new matching order", order(u"n1"_s, 1990, since), 1990, true},
        {"created 2 s before", order(u"n2"_s, 1990, since - 2), 1990, true},
        {"a client clock 30 s fast", order(u"n3"_s, 1990, since - 30), 1990, true},
        {"created 11 minutes before", order(u"n4"_s, 1990, since - 660), 1990, false},
        {"1990.4 rounds to 1990", order(u"n5"_s, 1990.4, since), 1990, true},
        {"1990.5 rounds to 1991", order(u"n6"_s, 1990.5, since), 1991, true},
        {"1990.5 is not 1990", order(u"n7"_s, 1990.5, since), 1990, false},
        {"known before", order(u"old"_s, 1990, since), 1990, false},
        {"no plan", order(u"n8"_s, 1990, since, std::nullopt), 1990, false},
        {"another plan", order(u"n9"_s, 1990, since, u"Basic"_s), 1990, false},
        {"no longer unpaid", paid, 1990, false},
        {"not a dedicated order", untyped, 1990, false},
        {"empty trade number", order(QString(), 1990, since), 1990, false},
    };
    // The list searched holds one order at a time, so the size is 0 or 1 and a failure names its
    // row. The amount is compared after rounding to whole cents: 1990.4 gives 1990, 1990.5 gives
    // 1991.
    for (const auto &c : cases) {
        const QList<pannel::store::Order> found =
            justCreatedDedicatedOrders({c.order}, c.amount, before, u"Premium"_s, since);
        EXPECT_EQ(found.size(), c.found ? 1 : 0) << c.name;
    }
}

} // namespace
