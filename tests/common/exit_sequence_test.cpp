// The exit's guarded steps and its watchdog, on virtual time.
#include "common/exit_sequence.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "common/future_ext.h"
#include "log_capture.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using common::ExitSequence;
using common::ExitStep;

namespace {

// Builds steps that log their progress into the fixture, and options whose exit callback records
// the call instead of ending the process, so a test can look at what happened afterwards.
class ExitSequenceTest : public ::testing::Test
{
protected:
    // A step that records its name when it starts, then waits `duration`
    // (forever when none) and optionally fails.
    ExitStep step(const QString &name, std::optional<common::Duration> duration = 0ms, bool fails = false,
                  common::Duration limit = 600ms)
    {
        // The captures live in the lambda object and not in the coroutine, so the step must stay
        // alive while its coroutine is suspended.
        return {name,
                [this, name, duration, fails]() -> QCoro::Task<void> {
                    started.append(name);
                    if (!duration) {
                        common::Completer<common::Unit> never;
                        // Keeping the completer in the fixture leaves the future pending: nothing
                        // completes it, so the step can end only by being left behind.
                        hanging.push_back(never);
                        co_await never.future();
                    } else if (duration->count() > 0) {
                        co_await common::delay(*duration);
                    }
                    // Throwing before the name is added to finished makes a failed step appear in
                    // started only.
                    if (fails) {
                        throw std::runtime_error("step broke");
                    }
                    finished.append(name);
                },
                limit};
    }

    common::ExitSequenceOptions options()
    {
        // The real-time backstop is switched off, since these tests measure the watchdog on the
        // virtual clock alone.
        return {.watchdog = 3s, .realTimeBackstop = std::nullopt, .exit = [this](int code) {
                    exits.push_back({code, time->monotonicMs()});
                }};
    }

    // Declared first, so it is set up before the other members and destroyed after them.
    testing_support::ScopedVirtualTime time;
    testing_support::LogCapture logs;
    QStringList started;
    QStringList finished;
    std::vector<common::Completer<common::Unit>> hanging;
    std::vector<std::pair<int, qint64>> exits;
};

TEST_F(ExitSequenceTest, aFailingStepIsLoggedAndTheNextOneStillRuns)
{
    auto exit = testing_support::watch(
        ExitSequence::run({step(u"save"_s), step(u"proxy"_s, 0ms, true), step(u"core"_s)}, options()));
    time->runUntilIdle();
    EXPECT_EQ(started, QStringList({u"save"_s, u"proxy"_s, u"core"_s}));
    EXPECT_EQ(finished, QStringList({u"save"_s, u"core"_s}));
    EXPECT_TRUE(logs.contains(u"exit step proxy failed: step broke"_s, LogLevel::warning));
    ASSERT_EQ(exits.size(), 1u);
    // No step waits, so the exit comes with code 0 at virtual time 0, and the failed step does not
    // change the code.
    EXPECT_EQ(exits[0], std::make_pair(0, qint64(0)));
    EXPECT_TRUE(logs.contains(u"exit"_s));
    EXPECT_TRUE(exit.done());
}

TEST_F(ExitSequenceTest, aHangingStepIsLeftBehindAndTheLaterStepsRun)
{
    auto exit = testing_support::watch(ExitSequence::run(
        {step(u"save"_s), step(u"proxy"_s, 100ms), step(u"dns"_s, std::nullopt), step(u"core"_s)}, options()));
    time->runUntilIdle();
    EXPECT_EQ(started, QStringList({u"save"_s, u"proxy"_s, u"dns"_s, u"core"_s}));
    EXPECT_EQ(finished, QStringList({u"save"_s, u"proxy"_s, u"core"_s}));
    EXPECT_TRUE(logs.contains(u"exit step dns did not finish in time"_s));
    ASSERT_EQ(exits.size(), 1u);
    // 100 ms for proxy plus the 600 ms limit of dns; save and core take no time.
    EXPECT_EQ(exits[0].second, 700);
}

TEST_F(ExitSequenceTest, theWatchdogEndsTheProcessAfterThreeSecondsWhateverTheStepsDo)
{
    // The slow step gets a 20 s limit, well beyond the watchdog's 3 s, so that its own limit
    // cannot end the wait first.
    auto exit =
        testing_support::watch(ExitSequence::run({step(u"slow"_s, 10s, false, 20s), step(u"never"_s)}, options()));
    time->advance(2999ms);
    EXPECT_TRUE(exits.empty());
    time->advance(1ms);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], std::make_pair(0, qint64(3000)));
    // The process is gone by now; nothing after the watchdog runs or ends it again.
    time->runUntilIdle();
    // Running until idle also passes the 10 s at which the slow step would end, yet the next step
    // must not start.
    EXPECT_EQ(started, QStringList({u"slow"_s}));
    EXPECT_EQ(exits.size(), 1u);
}

} // namespace
