// The shared dedicated state: machine fetches shared and ordered, results
// dropped after a sign-out, errors kept only before the first success, and
// the polling timer with its back-off, all on virtual time.
#include "dedicated_fixture.h"
#include "pannel/payment_order_kind.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pannel::dedicated;
using dedicated_testing::machineJson;
using testing_support::FakeResponse;

namespace {

// Drives the shared notifier against the loopback panel, with time moved by hand. A test first
// scripts the replies for a route, then starts a refresh or takes a polling lease, lets the
// requests finish by settling or advancing time, and finally reads the state and the number of
// requests. Scripted replies are used up in order before the route returns to its standing data,
// so they must be in place before the call that should meet them. A reply's delay runs on virtual
// time, which lets a test hold one fetch open while others start.
FakeResponse listReply(const QByteArray &machines, std::chrono::milliseconds delay = 0ms)
{
    FakeResponse reply = FakeResponse::json(R"({"status":"success","message":"","data":)" + machines + '}');
    reply.delay = delay;
    return reply;
}

FakeResponse serverError()
{
    return FakeResponse::json(R"({"message":"down"})", 500);
}

// The standing list has the single machine 1. Scripted replies use other ids, so the listed id
// tells which answer was stored.
class NotifierTest : public dedicated_testing::DedicatedTest
{
protected:
    NotifierTest() { panel.setDedicatedMachines("[" + machineJson(1, "active") + "]"); }

    // The result is empty both for an empty list and for no list at all. Tests that must tell the
    // two apart ask the state directly.
    [[nodiscard]] QList<qint64> listedIds()
    {
        QList<qint64> ids;
        if (const auto machines = notifier()->state().machines.value()) {
            for (const DedicatedMachine &machine : *machines) {
                ids.append(machine.id);
            }
        }
        return ids;
    }
};

TEST_F(NotifierTest, refreshesWithoutForceShareOneRequestAndAForcedOneWins)
{
    // The 10 second delay keeps this fetch open, so the second call finds it in flight and joins
    // it.
    panel.scriptDedicated("GET", "/fetch", listReply("[" + machineJson(7, "active") + "]", 10s));
    testing_support::TaskWatch first(notifier()->refreshMachines());
    testing_support::TaskWatch second(notifier()->refreshMachines());
    settle();
    EXPECT_EQ(requestsOf("/fetch"), 1);

    panel.scriptDedicated("GET", "/fetch", listReply("[" + machineJson(8, "active") + "]"));
    // Force starts a request of its own although one is still open. It takes the undelayed reply
    // and finishes while the older fetch is still waiting.
    testing_support::TaskWatch forced(notifier()->refreshMachines(true));
    ASSERT_TRUE(testing_support::waitUntil([&] { return forced.done(); }));
    EXPECT_EQ(requestsOf("/fetch"), 2);
    EXPECT_EQ(listedIds(), QList<qint64>{8});
    const qint64 generation = notifier()->state().machinesGen;

    // Now the older answer, with machine 7, arrives. Its two callers still get true, but neither
    // the list nor the generation may change.
    advance(10s);
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(first.outcome().value, true);
    EXPECT_EQ(second.outcome().value, true);
    EXPECT_EQ(listedIds(), QList<qint64>{8}) << "the older fetch stores nothing";
    EXPECT_EQ(notifier()->state().machinesGen, generation);
}

TEST_F(NotifierTest, resetDropsAFetchInFlightAndTheGenerationKeepsGrowing)
{
    run(notifier()->refreshMachines());
    // Remembered from before the reset, to show that a reset does not start the count again.
    // Otherwise a new list could carry a number already seen.
    const qint64 before = notifier()->state().machinesGen;
    panel.scriptDedicated("GET", "/fetch", listReply("[" + machineJson(9, "active") + "]", 5s));
    testing_support::TaskWatch late(notifier()->refreshMachines(true));
    settle();
    // The reset comes while the fetch for machine 9 is open. Its late answer must not bring data
    // back, so the state remains loading, without a value.
    notifier()->reset();
    advance(5s);
    ASSERT_TRUE(late.done());
    EXPECT_FALSE(notifier()->state().machines.hasValue());
    EXPECT_TRUE(notifier()->state().machines.isLoading());

    run(notifier()->refreshMachines());
    EXPECT_EQ(listedIds(), QList<qint64>{1});
    EXPECT_GT(notifier()->state().machinesGen, before);
}

TEST_F(NotifierTest, anErrorIsStoredOnlyBeforeTheFirstSuccess)
{
    panel.scriptDedicated("GET", "/offers", serverError());
    EXPECT_EQ(run(notifier()->refreshCatalog()).value, false);
    EXPECT_TRUE(notifier()->state().catalog.hasError());
    EXPECT_FALSE(notifier()->state().catalog.hasValue());

    // The scripted error is used up by now, so the next refresh reads this standing catalog.
    panel.setDedicatedCatalog(R"({"offers":[{"id":3}],"terms_version":4})");
    EXPECT_EQ(run(notifier()->refreshCatalog()).value, true);
    panel.scriptDedicated("GET", "/offers", serverError());
    // The call reports the failure through its result, but the stored catalog stays and shows no
    // error, so views keep their content.
    EXPECT_EQ(run(notifier()->refreshCatalog()).value, false);
    ASSERT_TRUE(notifier()->state().catalog.hasValue());
    EXPECT_FALSE(notifier()->state().catalog.hasError());
    EXPECT_EQ(notifier()->state().catalog.value()->termsVersion, 4);

    // Without a token the refresh fails before anything is sent. This test has touched only the
    // offers until here, so the count for the machine list must be zero.
    state.logout();
    EXPECT_EQ(run(notifier()->refreshMachines()).value, false) << "no token";
    EXPECT_EQ(requestsOf("/fetch"), 0);
}

// Only order A has both type 11 and status 0. B has another status, C another type, and D has no
// status, which must not be read as 0.
TEST_F(NotifierTest, pendingOrdersKeepOnlyUnpaidDedicatedOnes)
{
    panel.putOrder(R"({"trade_no":"A","type":11,"status":0,"total_amount":990})");
    panel.putOrder(R"({"trade_no":"B","type":11,"status":1})");
    panel.putOrder(R"({"trade_no":"C","type":1,"status":0})");
    panel.putOrder(R"({"trade_no":"D","type":11})");
    run(notifier()->refreshPendingOrders());
    const QList<pannel::store::Order> pending = notifier()->state().pendingOrders;
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().tradeNo, u"A"_s);

    panel.scriptOrderList(serverError());
    run(notifier()->refreshPendingOrders());
    EXPECT_EQ(notifier()->state().pendingOrders.size(), 1) << "a failure keeps the list";
}

TEST_F(NotifierTest, localReplacementKeepsTheGeneration)
{
    run(notifier()->refreshMachines());
    const qint64 generation = notifier()->state().machinesGen;
    // The callback gets the current machine and returns its replacement. The generation stays, as
    // it counts fetched lists and not local edits.
    notifier()->updateMachine(1, [](const DedicatedMachine &machine) { return machine.copyWith(true); });
    EXPECT_TRUE(notifier()->state().machine(1)->autoRenewal);
    EXPECT_EQ(notifier()->state().machinesGen, generation);
    // No machine has the id 99, so the list stays as it is and no entry is added.
    notifier()->updateMachine(99, [](const DedicatedMachine &machine) { return machine.copyWith(true); });
    EXPECT_EQ(listedIds(), QList<qint64>{1});
}

TEST_F(NotifierTest, pollingUsesTheSmallestRequestAndRestartsOnChange)
{
    // Each call returns a function that gives the request back. While both are held, the shorter
    // 15 seconds set the pace, so fetches run at 15 and 30 seconds.
    const auto slow = notifier()->requestPolling(20s);
    const auto fast = notifier()->requestPolling(15s);
    advance(15s);
    advance(15s);
    EXPECT_EQ(requestsOf("/fetch"), 2);

    fast();
    // Giving back the same request twice has no further effect; the 20 second request must survive
    // it.
    fast();
    EXPECT_EQ(notifier()->currentInterval(), common::Duration(20s));
    // This reaches 45 seconds. The wait began anew at 30 when the interval changed, so the next
    // fetch is due at 50.
    advance(15s);
    EXPECT_EQ(requestsOf("/fetch"), 2) << "the wait restarted at 20 s";
    advance(5s);
    EXPECT_EQ(requestsOf("/fetch"), 3);
    // Polling stops when the last request is given back.
    slow();
    EXPECT_FALSE(notifier()->isPolling());
}

TEST_F(NotifierTest, aFailingPanelIsPolledWithBackOffAndASuccessReturnsToTheBase)
{
    // Exactly four failures are scripted, so the fifth fetch gets the standing list and succeeds.
    panel.scriptDedicated("GET", "/fetch", serverError(), 4);
    const auto lease = notifier()->requestPolling(15s);
    const struct
    {
        std::chrono::seconds at;
        qsizetype requests;
        std::chrono::seconds next;
    } steps[] = {{15s, 1, 30s}, {45s, 2, 60s}, {105s, 3, 60s}, {165s, 4, 60s}, {225s, 5, 15s}, {240s, 6, 15s}};
    // The wait doubles from 15 to 30 and 60 seconds and stays there: the fetches at 15, 45, 105
    // and 165 fail, the one at 225 succeeds, and the next follows 15 seconds later at 240.
    std::chrono::seconds now{0};
    for (const auto &step : steps) {
        // Stopping one second short of each step proves that the fetch does not come early.
        advance(step.at - now - 1s);
        EXPECT_EQ(requestsOf("/fetch"), step.requests - 1) << "before " << step.at.count() << " s";
        advance(1s);
        EXPECT_EQ(requestsOf("/fetch"), step.requests) << "at " << step.at.count() << " s";
        // The answer is handled on the event loop, whatever the machine's load.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            return notifier()->currentInterval() == common::Duration(step.next);
        })) << "at "
            << step.at.count() << " s";
        now = step.at;
    }
    lease();
}

TEST_F(NotifierTest, aBackgroundTickSendsNothingAndKeepsTheBase)
{
    // The fixture's foreground check reads this flag each time it is asked, so setting it after
    // construction takes effect.
    foreground = false;
    const auto lease = notifier()->requestPolling(15s);
    advanceInSteps(60s, 5s);
    EXPECT_EQ(requestsOf("/fetch"), 0);
    // Four ticks were skipped. A skipped tick is no failure, so it must not lengthen the wait.
    EXPECT_EQ(notifier()->currentInterval(), common::Duration(15s));
    lease();
}

TEST_F(NotifierTest, anHourOfFailureCostsAtMost62Requests)
{
    panel.scriptDedicated("GET", "/fetch", serverError(), 1000);
    const auto lease = notifier()->requestPolling(15s);
    // Fetches fall at 15 and 45 seconds and then every 60, which makes 2 + 59 = 61 within the
    // hour. Steps of 15 seconds meet each of these times exactly.
    advanceInSteps(3600s, 15s);
    EXPECT_LE(requestsOf("/fetch"), 62);
    EXPECT_GE(requestsOf("/fetch"), 20) << "polling went on";
    lease();
}

TEST_F(NotifierTest, resetEndsPollingAndOldLeasesDoNothing)
{
    const auto lease = notifier()->requestPolling(15s);
    notifier()->reset();
    EXPECT_FALSE(notifier()->isPolling());
    // This lease belongs to polling that the reset has already ended. Giving it back must neither
    // fail nor start polling again, and two intervals pass without a request.
    lease();
    advanceInSteps(30s, 15s);
    EXPECT_EQ(requestsOf("/fetch"), 0);
}

// The rule depends on the order alone, so this test runs without the panel fixture. A missing
// status does not count as unpaid.
TEST(DedicatedOrderRule, onlyUnpaidDedicatedOrdersArePending)
{
    const struct
    {
        std::optional<qint64> type;
        std::optional<qint64> status;
        bool pending;
    } cases[] = {{11, 0, true}, {11, 1, false}, {1, 0, false}, {11, std::nullopt, false}};
    for (const auto &c : cases) {
        pannel::store::Order order;
        order.type = c.type;
        order.status = c.status;
        EXPECT_EQ(pannel::isPendingDedicatedOrder(order), c.pending);
    }
}

} // namespace
