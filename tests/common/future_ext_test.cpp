/*
 * Tests helpers for asynchronous tasks: a timeout with a cleanup step, a bounded retry, and a
 * completer that can be finished more than once without harm. The tasks wait on a virtual clock,
 * so a limit of three minutes passes at once and callbacks can record the exact millisecond at
 * which they ran.
 */
#include "common/future_ext.h"

#include <gtest/gtest.h>

#include "task_runner.h"

using namespace std::chrono_literals;
using common::Completer;
using testing_support::runTaskVirtual;
using testing_support::ScopedVirtualTime;

namespace {

QCoro::Task<int> valueAfter(common::Duration wait, int value)
{
    co_await common::delay(wait);
    co_return value;
}

QCoro::Task<int> never()
{
    // The completer lives in the suspended coroutine and nobody completes it, so the future stays
    // pending.
    Completer<int> nobody;
    co_return co_await nobody.future();
}

} // namespace

TEST(WithTimeout, earlyValueWinsAndCleanupStillRunsAfterTheTimeoutAndGrace)
{
    ScopedVirtualTime time;
    qint64 cleanedAt = -1;
    auto outcome =
        runTaskVirtual(common::withTimeout<int>(
                           valueAfter(10ms, 7), 1s, [] { return -1; }, [&] { cleanedAt = time->monotonicMs(); }),
                       *time);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value, 7);
    // The value is there at 10 ms, but cleanup is still to come, so the clock has to move on
    // before it can be checked.
    time->advance(2s);
    // Cleanup comes at the timeout of 1000 ms plus a grace of 300 ms, even though the task ended
    // long before.
    EXPECT_EQ(cleanedAt, 1300);
}

TEST(WithTimeout, neverCompletingFutureYieldsTheTimeoutValueAfterTheDefault180Seconds)
{
    ScopedVirtualTime time;
    qint64 timedOutAt = -1;
    qint64 cleanedAt = -1;
    auto outcome = runTaskVirtual(common::withTimeout<int>(
                                      never(), std::nullopt,
                                      [&] {
        timedOutAt = time->monotonicMs();
        return -1;
                                      },
                                      [&] { cleanedAt = time->monotonicMs(); }),
                                  *time);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value, -1);
    EXPECT_EQ(timedOutAt, 180'000);
    time->advance(1s);
    EXPECT_EQ(cleanedAt, 180'300);
}

TEST(WithTimeout, errorOfTheFutureIsPassedOn)
{
    ScopedVirtualTime time;
    auto failing = []() -> QCoro::Task<int> {
        co_await common::delay(5ms);
        throw common::Error(QStringLiteral("boom"));
    };
    // The cleanup callback is left out here; the error passes through and the timeout value of 0
    // is not used.
    auto outcome = runTaskVirtual(common::withTimeout<int>(failing(), 1s, [] { return 0; }), *time);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("boom"));
}

TEST(Retry, runsThreeTimesThenFailsOrStopsAtTheFirstAcceptedResult)
{
    struct Case
    {
        const char *name;
        // Receives the result of the task, which is the number of the run here. With run < 2 the
        // first result is refused and the second accepted, so there are two runs.
        std::function<bool(int)> shouldRetry;
        int expectedRuns;
        bool expectError;
    };
    const std::vector<Case> cases{
        {"always retry", [](int) { return true; }, 3, true},
        {"first result accepted", [](int) { return false; }, 1, false},
        {"second result accepted", [](int run) { return run < 2; }, 2, false},
    };
    for (const Case &c : cases) {
        ScopedVirtualTime time;
        int runs = 0;
        // The coroutine reaches runs through this lambda, so the lambda has to outlive every run;
        // a named local does.
        auto task = [&]() -> QCoro::Task<int> {
            co_await common::delay(1ms);
            co_return ++runs;
        };
        auto outcome = runTaskVirtual(common::retry(task, c.shouldRetry), *time);
        ASSERT_TRUE(outcome.done) << c.name;
        EXPECT_EQ(runs, c.expectedRuns) << c.name;
        if (c.expectError) {
            EXPECT_EQ(outcome.errorText(), QStringLiteral("retry error")) << c.name;
        } else {
            EXPECT_EQ(outcome.value, c.expectedRuns) << c.name;
        }
    }
}

TEST(Retry, errorOfTheTaskIsNotRetried)
{
    ScopedVirtualTime time;
    int runs = 0;
    auto task = [&]() -> QCoro::Task<int> {
        ++runs;
        co_await common::delay(1ms);
        throw common::Error(QStringLiteral("bind failed"));
    };
    auto outcome = runTaskVirtual(common::retry(task, [](int) { return true; }), *time);
    // The predicate would always ask for another run, yet an exception ends the retry at once and
    // reaches the caller unchanged.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("bind failed"));
}

TEST(Completer, safeCompleteLeavesAnEarlierValueAndFillsTheEmptyValueOtherwise)
{
    Completer<std::optional<int>> done;
    done.complete(5);
    done.safeComplete();
    ScopedVirtualTime time;
    // The completer is passed by value; copies share one state, so completing the original wakes a
    // task that waits on the copy.
    auto read = [](Completer<std::optional<int>> c) -> QCoro::Task<std::optional<int>> {
        co_return co_await c.future();
    };
    EXPECT_EQ(runTaskVirtual(read(done), *time).value, std::optional<int>(5));

    Completer<std::optional<int>> empty;
    auto waiting = testing_support::watch(read(empty));
    EXPECT_FALSE(waiting.done());
    empty.safeComplete();
    // The waiting task is finished as soon as safeComplete() returns, without any turn of the
    // event loop.
    ASSERT_TRUE(waiting.done());
    // The outer optional says that the task gave a result, the inner one that this result is the
    // empty value.
    EXPECT_EQ(waiting.outcome().value, std::optional<std::optional<int>>(std::optional<int>()));
}
