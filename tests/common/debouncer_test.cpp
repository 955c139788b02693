/*
 * Drives tagged debounced and throttled calls on virtual time. Each test opens a ScopedVirtualTime
 * before it creates a Debouncer or Throttler, makes its calls, then moves the clock by hand and
 * checks which callbacks have run. A debounced call restarts the wait of its tag and the latest
 * callback wins, while a throttled call opens a window in which later calls are dropped. Because
 * the clock moves only on advance, a deadline can be probed one millisecond before and exactly on
 * it.
 */
#include "common/debouncer.h"

#include <vector>

#include <gtest/gtest.h>

#include "virtual_scheduler.h"

using namespace std::chrono_literals;
using common::Debouncer;
using common::Throttler;
using testing_support::ScopedVirtualTime;

TEST(Debouncer, burstRunsOnlyTheLastCallSixHundredMillisecondsAfterIt)
{
    ScopedVirtualTime time;
    Debouncer debouncer;
    std::vector<int> runs;
    qint64 ranAt = 0;
    for (int i = 1; i <= 3; ++i) {
        // The counter is captured by value because the callback runs after the loop has ended; the
        // other locals outlive the wait and are captured by reference.
        debouncer.call(FunctionTag::applyProfile, [&, i] {
            runs.push_back(i);
            ranAt = time->monotonicMs();
        });
        time->advance(100ms);
    }
    // The third call was made at 200 ms.
    time->advance(499ms);
    // The loop leaves the clock at 300 ms, so this is 799 ms, one short of 200 + 600.
    EXPECT_TRUE(runs.empty());
    time->advance(1ms);
    EXPECT_EQ(runs, std::vector<int>{3});
    EXPECT_EQ(ranAt, 800);
    time->advance(5s);
    EXPECT_EQ(runs.size(), 1u);
}

TEST(Debouncer, tagsAreIndependentAndDurationsAreHonoured)
{
    ScopedVirtualTime time;
    Debouncer debouncer;
    std::vector<FunctionTag> runs;
    debouncer.call(
        FunctionTag::savePreferences, [&] { runs.push_back(FunctionTag::savePreferences); }, 3s);
    debouncer.call(FunctionTag::updateGroups, [&] { runs.push_back(FunctionTag::updateGroups); });
    time->advance(600ms);
    // The call made first waits 3 s, so the later one with the default wait overtakes it.
    EXPECT_EQ(runs, std::vector{FunctionTag::updateGroups});
    time->advance(2400ms);
    EXPECT_EQ(runs, (std::vector{FunctionTag::updateGroups, FunctionTag::savePreferences}));
}

TEST(Debouncer, cancelDropsThePendingCallAndALaterCallArmsNormally)
{
    ScopedVirtualTime time;
    Debouncer debouncer;
    int runs = 0;
    debouncer.call(FunctionTag::changeProxy, [&] { ++runs; });
    debouncer.cancel(FunctionTag::changeProxy);
    EXPECT_FALSE(debouncer.isPending(FunctionTag::changeProxy));
    time->advance(1s);
    EXPECT_EQ(runs, 0);
    debouncer.call(FunctionTag::changeProxy, [&] { ++runs; });
    time->advance(600ms);
    EXPECT_EQ(runs, 1);
}

TEST(Debouncer, functionCanRearmItsOwnTag)
{
    ScopedVirtualTime time;
    Debouncer debouncer;
    int runs = 0;
    // The lambda refers to the variable that holds it, so that variable must stay in scope while a
    // call is armed.
    std::function<void()> again = [&] {
        ++runs;
        if (runs < 3) {
            debouncer.call(FunctionTag::updateDelay, again, 5s);
        }
    };
    debouncer.call(FunctionTag::updateDelay, again, 5s);
    time->advance(5s);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(debouncer.isPending(FunctionTag::updateDelay));
    // The run at 5 s armed one for 10 s, and that one armed the last for 15 s; the third run arms
    // nothing.
    time->advance(10s);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(debouncer.isPending(FunctionTag::updateDelay));
}

TEST(Throttler, callsInsideTheWindowAreDroppedAndTheFirstRunsWhenItCloses)
{
    ScopedVirtualTime time;
    Throttler throttler;
    std::vector<int> runs;
    // False means the call opened a window; true means it fell into an open one and was dropped.
    EXPECT_FALSE(throttler.call(
        FunctionTag::renderPause, [&] { runs.push_back(1); }, 5s));
    time->advance(1s);
    EXPECT_TRUE(throttler.call(
        FunctionTag::renderPause, [&] { runs.push_back(2); }, 5s));
    time->advance(3999ms);
    EXPECT_TRUE(runs.empty());
    // Time is now 1000 + 3999 + 1 = 5000 ms: the dropped call did not extend the window.
    time->advance(1ms);
    EXPECT_EQ(runs, std::vector<int>{1});
    // The window closed: the next call opens a new one.
    EXPECT_FALSE(throttler.call(
        FunctionTag::renderPause, [&] { runs.push_back(3); }, 5s));
    time->advance(5s);
    EXPECT_EQ(runs, (std::vector<int>{1, 3}));
}

TEST(Throttler, fireRunsAtOnceAndCancelDropsTheDeferredRun)
{
    ScopedVirtualTime time;
    Throttler throttler;
    int fired = 0;
    EXPECT_FALSE(throttler.call(
        FunctionTag::renderPause, [&] { ++fired; }, 5s, true));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(throttler.call(
        FunctionTag::renderPause, [&] { ++fired; }, 5s, true));
    time->advance(5s);
    EXPECT_EQ(fired, 1);

    int deferred = 0;
    throttler.call(
        FunctionTag::renderPause, [&] { ++deferred; }, 5s);
    throttler.cancel(FunctionTag::renderPause);
    time->advance(10s);
    EXPECT_EQ(deferred, 0);
    // False again shows that cancel closed the window as well as dropping its callback.
    EXPECT_FALSE(throttler.call(
        FunctionTag::renderPause, [&] { ++deferred; }, 5s));
}

TEST(Debouncer, timersThatOutliveTheirDebouncerOrThrottlerRunNothing)
{
    ScopedVirtualTime time;
    int runs = 0;
    {
        Debouncer debouncer;
        debouncer.call(
            FunctionTag::checkIp, [&] { ++runs; }, 1200ms);
        Throttler throttler;
        EXPECT_FALSE(throttler.call(
            FunctionTag::renderPause, [&] { ++runs; }, 5s));
        EXPECT_FALSE(throttler.call(
            FunctionTag::checkIp, [&] { ++runs; }, 5s, true));
        // The one run comes from the call that fires at once; the deferred callbacks must add
        // nothing later.
        EXPECT_EQ(runs, 1);
    }
    time->advance(10s);
    EXPECT_EQ(runs, 1);
}
