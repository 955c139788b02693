// The process-wide state: the one-second loop of the running proxy, start
// and stop against the stand-in core, and the sign-in state.
#include "core/global_state.h"

#include <optional>

#include <QtCore/QDir>

#include "common/app_path.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "core/core_controller.h"
#include "core_link_fixture.h"
#include "service_stack.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using core_testing::CoreLinkTest;
using core_testing::Json;
using testing_support::runTask;
using testing_support::waitUntil;
using testing_support::watch;

namespace {

// A task that records when it began and ended and takes `length` of virtual time.
struct TimedTask
{
    // Begin and end of each run, in monotonic milliseconds of the virtual clock. An entry is added
    // only when a run ends, so a run that is still waiting is not in the list.
    std::vector<std::pair<qint64, qint64>> runs;
    common::Duration length{0};
    bool fail = false;

    // The coroutine reaches `this` through the lambda object, so the returned UpdateTask and this
    // TimedTask must both stay alive and in place while a run is suspended.
    core::GlobalState::UpdateTask task()
    {
        return [this]() -> QCoro::Task<void> {
            const qint64 begin = common::scheduler().monotonicMs();
            // With a length of zero nothing is awaited, so the run ends at the instant it began
            // and both numbers of its entry are equal.
            if (length.count() > 0) {
                auto wait = common::delay(length);
                co_await std::move(wait);
            }
            // Recorded before the throw, so that failing runs are counted too.
            runs.emplace_back(begin, common::scheduler().monotonicMs());
            if (fail) {
                throw common::Error(u"traffic unavailable"_s);
            }
        };
    }
};

} // namespace

// Installs its own GlobalState as the process-wide instance for each test. Tests that need
// handleStart() or handleStop() to reach a core call connectCore() first; those that only drive
// the loop or the sign-in state do without one.
class GlobalStateTest : public CoreLinkTest
{
protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        _stateInstalled.emplace(state);
    }
    void TearDown() override
    {
        // The instances are withdrawn before the base fixture takes down what they work with.
        _stateInstalled.reset();
        _controllerInstalled.reset();
        CoreLinkTest::TearDown();
    }

    void connectCore()
    {
        // Comes before the controller is built, since the controller is given *service.
        connectedService();
        _controller = std::make_unique<core::CoreController>(*service, _paths);
        _controllerInstalled.reset();
        _controllerInstalled.emplace(*_controller);
    }

    core::GlobalState state;
    // The base class is constructed before this member, so harness already has its home directory
    // here.
    common::AppPath _paths{common::AppPathOverrides{.homeDir = harness.homeDir()}};
    std::unique_ptr<core::CoreController> _controller;
    // Both are optional so that SetUp() and connectCore() can install them late and TearDown() can
    // withdraw them early. Declared after the objects they refer to, they would also be destroyed
    // before them.
    std::optional<common::ScopedInstance<core::GlobalState>> _stateInstalled;
    std::optional<common::ScopedInstance<core::CoreController>> _controllerInstalled;
};

// Checks the timing from the recorded runs: within a pass one task follows the other, and the
// pause is counted from the end of a pass, not from its beginning.
TEST_F(GlobalStateTest, theLoopRunsAPassThenWaitsOneSecondAfterItsEndNeverOverlapping)
{
    TimedTask slow{.length = 1500ms};
    TimedTask quick;
    auto started = watch(state.startUpdateTasks(std::vector<core::GlobalState::UpdateTask>{slow.task(), quick.task()}));
    // The start completes only with the first pass, which takes 1500 ms for the slow task and
    // nothing for the quick one.
    time->advance(1500ms);
    ASSERT_TRUE(started.done()); // after the first pass
    // Counted from the start, the slow task runs at 0-1500, 2500-4000, 5000-6500 and 7500-9000 ms,
    // so at least four runs have ended by 11500 ms.
    time->advance(10s);
    ASSERT_GE(slow.runs.size(), 4u);
    for (std::size_t i = 0; i < slow.runs.size(); ++i) {
        // The second task runs after the first within each pass.
        EXPECT_EQ(quick.runs.at(i).first, slow.runs[i].second);
        if (i > 0) {
            // The next pass starts 1 s after the last one ended.
            EXPECT_EQ(slow.runs[i].first, quick.runs[i - 1].second + 1000);
        }
    }
    EXPECT_TRUE(state.isUpdateLoopRunning());

    // Stopping during a pass: the pass completes, no further pass comes.
    const std::size_t before = slow.runs.size();
    // One second after the last pass ended, the next one begins and the slow task waits for its
    // 1500 ms. Its entry is still missing, which is how an unchanged size shows that the stop
    // falls inside a pass.
    time->advance(1000ms);
    const bool midPass = slow.runs.size() == before;
    state.stopUpdateTasks();
    time->advance(20s);
    EXPECT_TRUE(midPass);
    EXPECT_EQ(slow.runs.size(), before + 1);
    EXPECT_FALSE(state.isUpdateLoopRunning());
}

TEST_F(GlobalStateTest, aFailingTaskIsLoggedAndTheLoopGoesOn)
{
    TimedTask failing{.fail = true};
    TimedTask after;
    auto started =
        watch(state.startUpdateTasks(std::vector<core::GlobalState::UpdateTask>{failing.task(), after.task()}));
    // Passes run at 0, 1, 2, 3, 4 and 5 s, which makes six of them, each with one logged error.
    time->advance(5s);
    EXPECT_TRUE(started.done());
    // The error stays inside the loop: the caller of the start does not get it, and the second
    // task still runs in the same pass.
    EXPECT_FALSE(started.outcome().error);
    EXPECT_EQ(failing.runs.size(), 6u);
    EXPECT_EQ(after.runs.size(), 6u);
    EXPECT_EQ(logs.count(u"Update task failed: traffic unavailable"_s, LogLevel::error), 6);
}

TEST_F(GlobalStateTest, startingKeepsOneLoopAndTheFirstStartTime)
{
    connectCore();
    TimedTask tick;
    const QDateTime firstNow = common::scheduler().now();
    const auto first = runTask(state.handleStart(std::vector<core::GlobalState::UpdateTask>{tick.task()}));
    ASSERT_EQ(first.value, true);
    EXPECT_EQ(state.startTime(), std::optional<QDateTime>(firstNow));
    EXPECT_EQ(tick.runs.size(), 1u);

    // Again while running: same loop, same tasks, same start time.
    time->advance(500ms);
    TimedTask other;
    const auto second = runTask(state.handleStart(std::vector<core::GlobalState::UpdateTask>{other.task()}));
    ASSERT_EQ(second.value, true);
    EXPECT_EQ(state.startTime(), std::optional<QDateTime>(firstNow));
    // The clock goes from 0.5 to 3.5 s, so the passes at 1, 2 and 3 s join the one at 0. The
    // second start adds no pass of its own and drops the tasks it was given.
    time->advance(3s);
    EXPECT_EQ(tick.runs.size(), 4u);
    EXPECT_TRUE(other.runs.empty());
    // A repeated start still asks the core to start its listener; only the loop and the start time
    // are kept.
    EXPECT_EQ(harness.requests("startListener").size(), 2u);

    ASSERT_TRUE(runTask(state.handleStop()).done);
    EXPECT_FALSE(state.startTime().has_value());
    EXPECT_FALSE(state.isUpdateLoopRunning());
    EXPECT_EQ(harness.requests("stopListener").size(), 1u);
    // Long enough for the one-second wait that was pending at the stop to run out, had it
    // survived.
    time->advance(5s);
    EXPECT_EQ(tick.runs.size(), 4u);

    // A new start after a stop has a new start time.
    const QDateTime laterNow = common::scheduler().now();
    // Called without tasks, the start falls back on those registered earlier, and its first pass
    // brings the fifth run.
    ASSERT_EQ(runTask(state.handleStart()).value, true);
    EXPECT_EQ(state.startTime(), std::optional<QDateTime>(laterNow));
    EXPECT_EQ(tick.runs.size(), 5u); // the registered tasks stayed
}

TEST_F(GlobalStateTest, aListenerThatDoesNotStartLeavesNothingRunning)
{
    connectCore();
    // The core answers the request, but with false. The start then ends with the value false, not
    // with an error, and not even a first pass runs.
    harness.writeScript(Json{{"methods", {{"startListener", {{"data", false}}}}}});
    TimedTask tick;
    const auto started = runTask(state.handleStart(std::vector<core::GlobalState::UpdateTask>{tick.task()}));
    EXPECT_EQ(started.value, false);
    EXPECT_FALSE(state.startTime().has_value());
    EXPECT_FALSE(state.isUpdateLoopRunning());
    EXPECT_TRUE(tick.runs.empty());
    EXPECT_TRUE(logs.contains(u"Core listener did not start"_s, LogLevel::error));
}

TEST_F(GlobalStateTest, aStopWhileTheCoreStartsItsListenerLeavesNothingPolling)
{
    // A slow core, the exit sequence or the tray's stop: the view shows the
    // run stopped, so no traffic request may go out every second after it.
    connectCore();
    harness.writeScript(Json{{"methods", {{"startListener", {{"delayMs", 300}}}}}});
    TimedTask tick;
    auto started = watch(state.handleStart(std::vector<core::GlobalState::UpdateTask>{tick.task()}));
    // The stop must come after the request has reached the core and before its delayed answer;
    // otherwise the two calls would not overlap.
    ASSERT_TRUE(harness.waitForRequest("startListener"));
    ASSERT_TRUE(runTask(state.handleStop()).done);
    ASSERT_TRUE(waitUntil([&] { return started.done(); }));
    // The value tells that the listener came up, not that the run is still on: the stop has
    // already won, as the missing start time shows.
    EXPECT_EQ(started.outcome().value, true);
    EXPECT_FALSE(state.startTime().has_value());
    EXPECT_FALSE(state.isUpdateLoopRunning());
    time->advance(5s);
    EXPECT_TRUE(tick.runs.empty());
    // The start's listener may have come up after the stop's request: it is
    // stopped once more.
    EXPECT_TRUE(harness.waitForRequest("stopListener", 2));
}

TEST_F(GlobalStateTest, loginAndLogoutSetAndRemoveExactlyTheirKeys)
{
    QTemporaryDir storage;
    testing_support::StoredState stored{storage.path()};
    common::Preferences &preferences = stored.preferences();
    namespace keys = common::preference_keys;
    const QStringList all = {keys::accessToken,   keys::userToken,        keys::userInfo,
                             keys::isLoggedIn,    keys::lastSyncedPlanId, keys::rememberedPassword,
                             keys::userInvite,    keys::rememberedEmail,  keys::userSubscribe,
                             keys::purchasePlans, keys::purchaseSegment};
    // Every key gets a recognisable value first, so that a removal can be told from a key that was
    // never there.
    for (const QString &key : all) {
        ASSERT_EQ(runTask(preferences.saveStringByKey(key, u"v-"_s + key)).value,
                  std::optional<std::optional<bool>>(true));
    }
    std::vector<bool> heard;
    state.loginStateListenable().addListener([&](bool value) { heard.push_back(value); });

    state.login(u"token-1"_s);
    EXPECT_TRUE(state.isLoggedIn());
    EXPECT_EQ(state.accessToken(), std::optional<QString>(u"token-1"_s));
    // login() is not awaited, so the stored flag is polled until it turns true.
    EXPECT_TRUE(waitUntil([&] { return runTask(preferences.getBoolByKey(keys::isLoggedIn)).value == true; }));

    int cleared = 0;
    // The listener throws on purpose: logout() must still clear the state and remove the keys.
    const auto signOuts = state.listenSignOut([&] {
        ++cleared;
        throw common::Error(u"no session"_s);
    });
    state.logout();
    EXPECT_FALSE(state.isLoggedIn());
    EXPECT_FALSE(state.accessToken().has_value());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    const QStringList removed = {keys::accessToken,        keys::userToken,  keys::userInfo,
                                 keys::userSubscribe,      keys::isLoggedIn, keys::lastSyncedPlanId,
                                 keys::rememberedPassword, keys::userInvite, keys::purchasePlans};
    // The outer optional is the task's result and the inner one the stored string. Only a finished
    // read that found nothing matches, so a failed read does not pass for a removed key.
    EXPECT_TRUE(waitUntil([&] {
        for (const QString &key : removed) {
            if (runTask(preferences.getStringByKey(key)).value
                != std::optional<std::optional<QString>>(std::in_place)) {
                return false;
            }
        }
        return true;
    }));
    // What belongs to the machine, not to the account, stays.
    for (const QString &key : {keys::rememberedEmail, keys::purchaseSegment}) {
        EXPECT_EQ(runTask(preferences.getStringByKey(key)).value->value_or(QString()), u"v-"_s + key)
            << key.toStdString();
    }
}

TEST_F(GlobalStateTest, theUserAgentNamesVersionBuildAndPlatform)
{
    state.setPackageInfo({u"Qel"_s, u"1.0.0"_s, u"1"_s});
    // Takes the place of the build "1" from the package information in the resulting text.
    state.setBuildNumber(20261122);
    EXPECT_EQ(state.ua(), u"Qel/v1.0.0+20261122 Platform/macos"_s);
}

TEST(ObservableValue, aListeningHearsChangesUntilItGoesAndMayOutliveTheValue)
{
    std::vector<int> heard;
    auto value = std::make_unique<core::ObservableValue<int>>(1);
    // Listening does not report the current value: the 1 is absent from what was heard, as is the
    // second 2, which changes nothing.
    auto listening = value->listen([&](const int &next) { heard.push_back(next); });
    value->setValue(2);
    value->setValue(2);
    {
        // This listening ends with the block, so it hears 3 as -3 but nothing of the 4.
        auto other = value->listen([&](const int &next) { heard.push_back(-next); });
        value->setValue(3);
    }
    value->setValue(4);
    EXPECT_EQ(heard, (std::vector<int>{2, 3, -3, 4}));

    // A view's model may go after the state it watched.
    value.reset();
    listening.reset();
}
