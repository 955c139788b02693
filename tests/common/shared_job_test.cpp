// One job in flight per key.
#include "common/shared_job.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "common/future_ext.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using common::Completer;
using testing_support::watch;

namespace {

// A job that counts its starts and ends when the test completes it.
struct ScriptedJob
{
    QCoro::Task<int> operator()()
    {
        ++starts;
        auto result = gate.future();
        co_return co_await result;
    }
    int starts = 0;
    Completer<int> gate;
};

TEST(SharedJobs, aSecondRunOfTheSameKeyJoinsTheFirstAndGetsItsValue)
{
    common::SharedJobs<QString, int> jobs;
    ScriptedJob a;
    ScriptedJob b;
    auto first = watch(jobs.run(u"https://a.test/sub"_s, [&] { return a(); }));
    auto second = watch(jobs.run(u"https://a.test/sub"_s, [&] { return a(); }));
    auto other = watch(jobs.run(u"https://b.test/sub"_s, [&] { return b(); }));
    EXPECT_EQ(a.starts, 1);
    EXPECT_EQ(b.starts, 1);
    EXPECT_TRUE(jobs.isRunning(u"https://a.test/sub"_s));
    EXPECT_EQ(jobs.runningCount(), 2u);

    a.gate.complete(7);
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(first.outcome().value, std::optional<int>(7));
    EXPECT_EQ(second.outcome().value, std::optional<int>(7));
    EXPECT_FALSE(other.done());
    EXPECT_FALSE(jobs.isRunning(u"https://a.test/sub"_s));

    // Once ended, the same key starts a new job.
    ScriptedJob again;
    auto third = watch(jobs.run(u"https://a.test/sub"_s, [&] { return again(); }));
    EXPECT_EQ(again.starts, 1);
    again.gate.complete(8);
    EXPECT_EQ(third.outcome().value, std::optional<int>(8));
    b.gate.complete(1);
    EXPECT_EQ(jobs.runningCount(), 0u);
}

TEST(SharedJobs, aFailureReachesEveryCallerAndFreesTheKey)
{
    common::SharedJobs<QString, int> jobs;
    ScriptedJob a;
    auto first = watch(jobs.run(u"k"_s, [&] { return a(); }));
    auto second = watch(jobs.run(u"k"_s, [&] { return a(); }));
    a.gate.completeError(std::make_exception_ptr(std::runtime_error("download failed")));
    EXPECT_EQ(first.outcome().errorText(), u"download failed"_s);
    EXPECT_EQ(second.outcome().errorText(), u"download failed"_s);
    EXPECT_FALSE(jobs.isRunning(u"k"_s));
}

} // namespace
