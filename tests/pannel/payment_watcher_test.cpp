// The order payment watcher on virtual time with a scripted order detail:
// when it polls, what it reports once, which replies it ignores, and that
// nothing goes out with the old token after a sign-out.
#include "common/api_exception.h"
#include "pannel/order_payment_watcher.h"
#include "pannel_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::Json;
using pannel::OrderPaymentWatcher;

namespace {

// The order detail as the panel keeps it, answered after `latency`.
struct ScriptedDetail
{
    std::function<Json()> reply = [] { return Json::parse(R"({"status": "success", "data": {"status": 0}})"); };
    std::chrono::milliseconds latency{0};
    // Virtual seconds of each fetch, from the test's start.
    std::vector<double> fetchedAt;
    QStringList tokens;
};

class PaymentWatcherTest : public pannel_testing::PanelTest
{
protected:
    PaymentWatcherTest()
        : startMs(time->nowMs()), watcher([this](QString tradeNo, QString token) -> QCoro::Task<Json> {
              EXPECT_EQ(tradeNo, u"T1"_s);
              detail.fetchedAt.push_back(double(time->nowMs() - startMs) / 1000.0);
              detail.tokens.append(token);
              // The order as it stands when the request arrives.
              Json answer = detail.reply();
              if (detail.latency.count() > 0) {
                  co_await common::delay(detail.latency);
              }
              co_return answer;
          })
    {
        state.login(u"access-1"_s);
    }

    void start()
    {
        watcher.start(
            u"access-1"_s, [this] { ++cancelled; }, [this] { ++paid; }, [this] { ++timedOut; }, u"T1"_s);
    }

    static Json orderWithStatus(const char *status)
    {
        return Json::parse(std::string(R"({"status": "success", "data": {"status": )") + status + "}}");
    }

    qint64 startMs;
    ScriptedDetail detail;
    OrderPaymentWatcher watcher;
    int cancelled = 0;
    int paid = 0;
    int timedOut = 0;
};

} // namespace

TEST_F(PaymentWatcherTest, aPendingOrderIsPolledEveryFiveSecondsUntilTheLimit)
{
    start();
    time->advance(1199s);
    ASSERT_EQ(detail.fetchedAt.size(), 239u);
    EXPECT_EQ(detail.fetchedAt.front(), 5.0);
    EXPECT_EQ(detail.fetchedAt.back(), 1195.0);
    EXPECT_EQ(timedOut, 0);

    time->advance(1s);
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(detail.fetchedAt.size(), 239u);
    EXPECT_FALSE(watcher.isWatching());
    time->advance(60s);
    EXPECT_EQ(detail.fetchedAt.size(), 239u);
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(paid + cancelled, 0);
}

TEST_F(PaymentWatcherTest, aFinalStatusIsReportedOnceAndOtherRepliesAreIgnored)
{
    const struct
    {
        const char *name;
        std::function<Json()> reply;
        int paid, cancelled;
    } rows[] = {
        {"completed", [] { return orderWithStatus("3"); }, 1, 0},
        {"cancelled", [] { return orderWithStatus("2"); }, 0, 1},
        {"processing", [] { return orderWithStatus("1"); }, 0, 0},
        {"status as text", [] { return orderWithStatus(R"("3")"); }, 0, 0},
        {"a refusal", [] { return Json::parse(R"({"status": "fail", "data": {"status": 3}})"); }, 0, 0},
        {"data a list", [] { return Json::parse(R"({"status": "success", "data": [{"status": 3}]})"); }, 0, 0},
        {"a failing fetch", []() -> Json { throw std::runtime_error("connection refused"); }, 0, 0},
    };
    for (const auto &row : rows) {
        paid = cancelled = timedOut = 0;
        detail.fetchedAt.clear();
        detail.reply = row.reply;
        start();
        time->advance(30s);
        EXPECT_EQ(paid, row.paid) << row.name;
        EXPECT_EQ(cancelled, row.cancelled) << row.name;
        // A final status stops the watch at its first poll; anything else goes on.
        EXPECT_EQ(detail.fetchedAt.size(), row.paid + row.cancelled > 0 ? 1u : 6u) << row.name;
        EXPECT_EQ(watcher.isWatching(), row.paid + row.cancelled == 0) << row.name;
        watcher.stop();
    }
}

TEST_F(PaymentWatcherTest, aSecondStartDropsTheFirstWatchsLateReply)
{
    detail.latency = 3s;
    detail.reply = [] { return orderWithStatus("3"); };
    start();
    time->advance(6s); // the first watch's fetch from 5 s is in flight
    ASSERT_EQ(detail.fetchedAt, std::vector<double>{5.0});
    detail.reply = [] { return orderWithStatus("0"); };
    start();
    time->advance(3s); // its reply (paid) arrives at 8 s
    EXPECT_EQ(paid, 0);
    EXPECT_TRUE(watcher.isWatching());

    detail.reply = [] { return orderWithStatus("3"); };
    time->advance(5s); // the second watch polls at 11 s, answered at 14 s
    EXPECT_EQ(detail.fetchedAt, (std::vector<double>{5.0, 11.0}));
    EXPECT_EQ(paid, 1);
}

TEST_F(PaymentWatcherTest, aSlowFetchSkipsTheTicksItSpans)
{
    detail.latency = 12s;
    start();
    time->advance(40s);
    EXPECT_EQ(detail.fetchedAt, (std::vector<double>{5.0, 20.0, 35.0}));
}

TEST_F(PaymentWatcherTest, aCheckPollsAtOnceAndTheWatchGoesOn)
{
    start();
    time->advance(2s);
    watcher.checkNow();
    EXPECT_EQ(detail.fetchedAt, std::vector<double>{2.0});
    EXPECT_TRUE(watcher.isWatching());
    detail.reply = [] { return orderWithStatus("3"); };
    time->advance(3s);
    EXPECT_EQ(paid, 1);

    watcher.checkNow(); // nothing runs: no fetch
    EXPECT_EQ(detail.fetchedAt.size(), 2u);
}

TEST_F(PaymentWatcherTest, nothingIsSentWithTheOldTokenAfterASignOut)
{
    start();
    time->advance(12s);
    ASSERT_EQ(detail.fetchedAt.size(), 2u);
    state.logout();
    EXPECT_EQ(timedOut, 1);
    EXPECT_FALSE(watcher.isWatching());
    time->advance(60s);
    EXPECT_EQ(detail.fetchedAt.size(), 2u);

    // A rejected poll ends the watch the same way.
    state.login(u"access-2"_s);
    detail.fetchedAt.clear();
    detail.reply = []() -> Json { throw common::ApiException(401, u"Unauthenticated."_s); };
    start();
    time->advance(60s);
    EXPECT_EQ(detail.fetchedAt.size(), 1u);
    EXPECT_EQ(timedOut, 2);
    EXPECT_EQ(paid + cancelled, 0);
    EXPECT_EQ(detail.tokens.value(0), u"access-1"_s);
}
