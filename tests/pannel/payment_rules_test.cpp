// The balance rule in integer cents and the order rules the store screens
// share, as tables; the paid machine's lookup on virtual time.
#include <gtest/gtest.h>

#include "pannel/payment_order_kind.h"
#include "pannel/payment_service.h"
#include "task_runner.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::BalancePayment;
using pannel::Json;
using pannel::PaymentOrderKind;
using pannel::PlanPurchaseGate;
using pannel::store::Order;

namespace {

// The type is optional because an order may come without one, and the rules below treat that
// differently from type 11.
Order order(qint64 status, std::optional<qint64> type, const QString &period = u"month_price"_s,
            const QString &tradeNo = u"T"_s)
{
    return Order{.tradeNo = tradeNo, .period = period, .status = status, .type = type};
}

} // namespace

// The applied part is the smaller of amount and funds, and the remainder is what is left. The
// balance can be used when it is allowed, the funds are positive and the remainder is either zero
// or at least the minimum. With 3000 and 2801 cents, 199 remain, which is under 200, so the
// balance is refused; with 2800, exactly 200 remain and it is accepted.
TEST(PaymentRulesTest, theBalanceRuleDecidesInCents)
{
    const struct
    {
        const char *name;
        qint64 amount, funds, minimum;
        bool useBalance, allowBalance;
        qint64 applied, remainder;
        bool belowMinimum, canUse;
        qint64 due;
        bool gateway;
    } rows[] = {
        {"remainder below the minimum", 3000, 2900, 200, false, true, 2900, 100, true, false, 3000, true},
        {"remainder above the minimum, balance on", 3000, 2500, 200, true, true, 2500, 500, false, true, 500, true},
        {"funds exceed the amount, balance on", 3000, 3500, 200, true, true, 3000, 0, false, true, 0, false},
        {"remainder equal to the minimum", 3000, 2800, 200, false, true, 2800, 200, false, true, 3000, true},
        {"one cent under the minimum", 3000, 2801, 200, false, true, 2801, 199, true, false, 3000, true},
        {"funds equal to the amount", 3000, 3000, 200, true, true, 3000, 0, false, true, 0, false},
        {"no funds", 3000, 0, 200, false, true, 0, 3000, false, false, 3000, true},
        {"negative funds", 100, -500, 200, false, true, -500, 600, false, false, 100, true},
        {"a deposit never uses the balance", 3000, 9000, 200, false, false, 3000, 0, false, false, 3000, true},
        {"balance off pays everything", 3000, 9000, 200, false, true, 3000, 0, false, true, 3000, true},
    };
    for (const auto &row : rows) {
        const BalancePayment rule(row.amount, row.funds, row.minimum, row.useBalance, row.allowBalance);
        EXPECT_EQ(rule.appliedCents(), row.applied) << row.name;
        EXPECT_EQ(rule.remainderCents(), row.remainder) << row.name;
        EXPECT_EQ(rule.belowMinimum(), row.belowMinimum) << row.name;
        EXPECT_EQ(rule.canUseBalance(), row.canUse) << row.name;
        // The amount due drops to the remainder only when the balance is both switched on and
        // usable. For 3000 with 2500 in funds that leaves 500; with the switch off the full 3000
        // is due even if the funds would cover it.
        EXPECT_EQ(rule.amountDueCents(), row.due) << row.name;
        // The gateway is needed whenever something is still due, so a balance that covers the
        // whole amount goes without it.
        EXPECT_EQ(rule.gatewayRequired(), row.gateway) << row.name;
    }
}

TEST(PaymentRulesTest, moneyIsRoundedToTheNearestCent)
{
    EXPECT_EQ(pannel::yuanToCents(19.9), 1990);
    // Half a cent rounds up to 1 and is not cut off to 0.
    EXPECT_EQ(pannel::yuanToCents(0.005), 1);
    EXPECT_EQ(pannel::yuanToCents(30), 3000);
    // Balance and commission are already in cents: 1000 + 250.5 is 1250.5, which rounds to 1251.
    // Without a user record the funds are 0.
    EXPECT_EQ(pannel::availableFundsCents(pannel::UserInfo{.balance = 1000, .commissionBalance = 250.5}), 1251);
    EXPECT_EQ(pannel::availableFundsCents(std::nullopt), 0);
}

// Type 11 is decided first, and the machine id then separates a renewal from a new machine, so a
// deposit period does not matter there. A machine id alone is not enough: with type 1 the order is
// still for a plan, which is also the answer when nothing is known.
TEST(PaymentRulesTest, whatAnOrderPaysFor)
{
    const struct
    {
        std::optional<qint64> machine;
        std::optional<QString> period;
        std::optional<qint64> type;
        PaymentOrderKind kind;
    } rows[] = {
        {std::nullopt, u"deposit"_s, 0, PaymentOrderKind::deposit},
        {std::nullopt, u"month_price"_s, 11, PaymentOrderKind::dedicatedNew},
        {5, u"deposit"_s, 11, PaymentOrderKind::dedicatedRenew},
        {5, u"year_price"_s, 1, PaymentOrderKind::plan},
        {std::nullopt, std::nullopt, std::nullopt, PaymentOrderKind::plan},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::paymentKindFor(row.machine, row.period, row.type), row.kind)
            << enumText(row.kind).toStdString();
    }
    EXPECT_EQ(enumText(PaymentOrderKind::dedicatedRenew), u"PaymentOrderKind.dedicatedRenew"_s);
}

TEST(PaymentRulesTest, theMachineOfAnOrderDetail)
{
    const struct
    {
        const char *envelope;
        std::optional<qint64> machine;
    } rows[] = {
        {R"({"data": {"machine_id": "42"}})", 42},
        {R"({"data": {"machine_id": 42.9}})", 42},
        {R"({"data": {"machine_id": " 7 "}})", 7},
        {R"({"data": {"machine_id": 0}})", std::nullopt},
        {R"({"data": {"machine_id": -1}})", std::nullopt},
        {R"({"data": {"machine_id": null}})", std::nullopt},
        {R"({"data": {}})", std::nullopt},
        {R"({"data": [{"machine_id": 42}]})", std::nullopt},
        {R"({"status": "fail"})", std::nullopt},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::machineIdFromOrderDetail(Json::parse(row.envelope)), row.machine) << row.envelope;
    }
}

// An order with status 1 blocks the purchase whatever its type, even when a pending dedicated
// order comes earlier in the list. A pending order of type 11 asks first; other orders let the
// purchase proceed.
TEST(PaymentRulesTest, thePurchaseGateAndTheOrdersThatGiveWay)
{
    const struct
    {
        const char *name;
        QList<Order> orders;
        PlanPurchaseGate gate;
    } rows[] = {
        {"no orders", {}, PlanPurchaseGate::proceed},
        {"paid and cancelled", {order(3, 1), order(2, 11)}, PlanPurchaseGate::proceed},
        {"a pending dedicated order", {order(0, 1), order(0, 11)}, PlanPurchaseGate::askDedicated},
        {"one being set up wins", {order(0, 11), order(1, 1)}, PlanPurchaseGate::blockedProcessing},
        {"a dedicated one being set up", {order(1, 11)}, PlanPurchaseGate::blockedProcessing},
        {"type unknown", {order(0, std::nullopt)}, PlanPurchaseGate::proceed},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::planPurchaseGate(row.orders), row.gate) << row.name;
    }

    // Only A and E give way: B is a deposit, C is dedicated and D is no longer pending. E shows
    // that an unknown type counts as a plain order.
    const QList<Order> orders{order(0, 1, u"month_price"_s, u"A"_s), order(0, 1, u"deposit"_s, u"B"_s),
                              order(0, 11, u"month_price"_s, u"C"_s), order(3, 1, u"year_price"_s, u"D"_s),
                              order(0, std::nullopt, u"year_price"_s, u"E"_s)};
    QStringList cancelled;
    for (const Order &pending : pannel::plainPendingOrdersToCancel(orders)) {
        cancelled.append(pending.tradeNo.value_or(QString()));
    }
    EXPECT_EQ(cancelled, (QStringList{u"A"_s, u"E"_s}));
    EXPECT_TRUE(pannel::isPendingDedicatedOrder(orders[2]));
    // Being dedicated is not enough; with status 1 the order is past pending.
    EXPECT_FALSE(pannel::isPendingDedicatedOrder(order(1, 11)));
}

// The first lookup runs at once and the others follow 2 s apart, up to five. A thrown error counts
// as a miss and does not end the series.
TEST(PaymentRulesTest, thePaidMachineIsLookedUpFiveTimesTwoSecondsApart)
{
    testing_support::ScopedVirtualTime time;
    const qint64 start = time->nowMs();
    std::vector<qint64> attempts;
    const auto fetchGiving = [&](std::function<std::optional<qint64>(int)> answer) {
        // The answer is captured by value because it is a parameter of the outer lambda, which has
        // returned by the time the lookup runs; the clock and the attempts belong to the test and
        // are shared by reference.
        return [&, answer](QString tradeNo) -> QCoro::Task<std::optional<qint64>> {
            EXPECT_EQ(tradeNo, u"T9"_s);
            attempts.push_back(time->nowMs() - start);
            const int attempt = int(attempts.size());
            // Misses on the first two attempts are thrown and later ones are returned as nullopt,
            // so the run that finds nothing goes through both kinds of miss.
            if (attempt <= 2 && answer(attempt) == std::nullopt) {
                throw std::runtime_error("network down");
            }
            co_return answer(attempt);
        };
    };

    auto found = testing_support::runTaskVirtual(
        pannel::resolvePaidMachineId(
            u"T9"_s, fetchGiving([](int attempt) { return attempt == 3 ? std::optional<qint64>(7) : std::nullopt; })),
        *time);
    // The outer optional is the task's result and the inner one the machine id.
    EXPECT_EQ(found.value, std::optional<std::optional<qint64>>(7));
    EXPECT_EQ(attempts, (std::vector<qint64>{0, 2000, 4000}));

    // Also restarts the attempt numbering, which is taken from the size of this list.
    attempts.clear();
    const qint64 second = time->nowMs();
    auto none = testing_support::runTaskVirtual(
        pannel::resolvePaidMachineId(u"T9"_s, fetchGiving([](int) { return std::nullopt; })), *time);
    ASSERT_TRUE(none.done);
    // in_place builds a result that is present but holds no machine; a plain nullopt would mean
    // that there is no result at all.
    EXPECT_EQ(none.value, std::optional<std::optional<qint64>>(std::in_place, std::nullopt));
    EXPECT_EQ(attempts.size(), 5u);
    // Five attempts have four gaps of 2000 ms, so 8000 ms means that nothing is waited for after
    // the last miss.
    EXPECT_EQ(time->nowMs() - second, 8000);
}
