// The reactions to the core's events, against the stand-in core.
#include "core/core_manager.h"

#include <csignal>
#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include "common/app_path.h"
#include "common/debouncer.h"
#include "common/process_instance.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "core_link_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using core_testing::CoreLinkTest;
using core_testing::Json;
using testing_support::waitUntil;

namespace {

// Goes through fromJson with the core's own key names, so the tests use the same conversion as a
// record that arrives as JSON.
models::Log logLine(const char *level, const char *payload)
{
    return models::Log::fromJson(Json{{"LogLevel", level}, {"Payload", payload}});
}

} // namespace

class CoreManagerTest : public CoreLinkTest
{
protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        // Installs the fixture's debouncer as the shared instance before a manager exists, so
        // delayed refreshes run on it and follow the virtual clock.
        _debouncerInstalled.emplace(_debouncer);
        state.setNotifierSink([this](const QString &text) { notified.push_back(text); });
    }
    void TearDown() override
    {
        // The manager goes first because it was built on the event manager, the controller and the
        // state. The debouncer is uninstalled next, and the base class then drops the service and
        // its own listener.
        manager.reset();
        _debouncerInstalled.reset();
        CoreLinkTest::TearDown();
    }

    // Pass false when a test only calls handlers directly; the service then exists but is not
    // connected.
    core::CoreManager &start(bool connect = true)
    {
        if (connect) {
            connectedService();
        } else {
            makeService(options());
        }
        _controller = std::make_unique<core::CoreController>(*service, _paths);
        core::CoreEventTargets targets;
        targets.addLog = [this](const models::Log &log) { logged.push_back(log); };
        targets.addRequest = [this](const models::TrackerInfo &info) { requests.push_back(info); };
        targets.setDelay = [this](const models::Delay &delay) { delays.push_back(delay); };
        targets.setProvider = [this](const std::optional<models::ExternalProvider> &provider) {
            providers.push_back(provider);
        };
        targets.updateGroupsDebounce = [this] { ++groupRefreshes; };
        // The status is read and written through the fixture's field, so a test can choose the
        // state before a crash and look at it afterwards.
        targets.coreStatus = [this] { return status; };
        targets.setCoreStatus = [this](CoreStatus next) { status = next; };
        targets.isForeground = [this] { return foreground; };
        targets.showMessage = [this](const QString &text) { shown.push_back(text); };
        targets.endRun = [this] { ++runsEnded; };
        manager = std::make_unique<core::CoreManager>(events, *_controller, state, targets);
        return *manager;
    }

    core::GlobalState state;
    std::vector<models::Log> logged;
    std::vector<models::TrackerInfo> requests;
    std::vector<models::Delay> delays;
    std::vector<std::optional<models::ExternalProvider>> providers;
    std::vector<QString> notified;
    std::vector<QString> shown;
    int groupRefreshes = 0;
    int runsEnded = 0;
    CoreStatus status = CoreStatus::connected;
    bool foreground = true;
    std::unique_ptr<core::CoreManager> manager;

    common::Debouncer _debouncer;
    common::AppPath _paths{common::AppPathOverrides{.homeDir = harness.homeDir()}};
    std::unique_ptr<core::CoreController> _controller;
    std::optional<common::ScopedInstance<common::Debouncer>> _debouncerInstalled;
};

TEST_F(CoreManagerTest, logLinesAreStoredAndOnlyErrorsShown)
{
    start(false);
    manager->onLog(logLine("warning", "slow upstream"));
    manager->onLog(logLine("error", "dial failed"));
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].payload(), u"slow upstream"_s);
    EXPECT_EQ(notified, std::vector<QString>{u"dial failed"_s});
}

TEST_F(CoreManagerTest, aBurstOfDelaysIsStoredWholeAndRefreshesTheGroupsOnce)
{
    start();
    std::vector<Json> burst;
    for (int i = 0; i < 10; ++i) {
        burst.push_back(
            Json{{"type", "delay"},
                 {"data", {{"name", "node-" + std::to_string(i)}, {"url", "https://t.test/"}, {"value", 40 + i}}}});
    }
    harness.send(Json{{"events", burst}});
    ASSERT_TRUE(waitUntil([&] { return delays.size() == 10; }));
    // Values start at 40 and rise with the index, so the last of the ten is 40 + 9 = 49. It also
    // shows that the order was kept.
    EXPECT_EQ(delays[9].value(), std::optional<qint64>(49));
    time->advance(100ms * 9); // the burst spread over a second
    // All ten delays have arrived and 900 ms have passed, yet no refresh has run: storing is
    // immediate, refreshing is put off.
    EXPECT_EQ(groupRefreshes, 0);
    time->advance(5s);
    EXPECT_EQ(groupRefreshes, 1);
    // Ten further seconds bring no second refresh, so the whole burst costs exactly one.
    time->advance(10s);
    EXPECT_EQ(groupRefreshes, 1);
}

TEST_F(CoreManagerTest, aLoadedProviderIsReadAgainFromTheCore)
{
    start();
    QDir().mkpath(harness.homeDir());
    {
        QFile config(harness.homeDir() + u"/config.yaml"_s);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // Only sub-a is configured. The later event for "gone" therefore names a provider the core
        // cannot return.
        config.write("proxy-providers:\n  sub-a: {type: file, path: ./sub-a.yaml}\n");
    }
    // The core needs its home directory before the configuration is loaded, so init comes before
    // setupConfig, and both before the events.
    ASSERT_EQ(run(service->init(models::InitParams(harness.homeDir(), 14))).value, true);
    ASSERT_EQ(run(service->setupConfig(u"{\"selected-map\":{},\"test-url\":\"\"}"_s)).value,
              std::optional<QString>(QString()));
    harness.send(Json{{"events", {{{"type", "loaded"}, {"data", "sub-a"}}, {{"type", "loaded"}, {"data", "gone"}}}}});
    ASSERT_TRUE(waitUntil([&] { return providers.size() == 2; }));
    ASSERT_TRUE(providers[0].has_value());
    EXPECT_EQ(providers[0]->name(), u"sub-a"_s);
    EXPECT_FALSE(providers[1].has_value()); // the core no longer knows it
    time->advance(5s);
    // Two loaded events, one of them without a provider, still end in a single refresh.
    EXPECT_EQ(groupRefreshes, 1);
}

TEST_F(CoreManagerTest, killingTheConnectedCoreShowsSocketDoneAndShutsTheLinkDown)
{
    start();
    ::kill(static_cast<pid_t>(*service->processId()), SIGKILL);
    // SIGKILL leaves the process no chance to report anything, so the crash can only be noticed
    // from the closed connection. That takes real time, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, std::vector<QString>{u"socket done"_s});
    EXPECT_EQ(status, CoreStatus::disconnected);
    EXPECT_FALSE(service->isCompleted());
    EXPECT_FALSE(service->processId().has_value());

    // A second crash right after changes nothing but what it shows.
    manager->onCrash(u"socket done"_s);
    EXPECT_EQ(status, CoreStatus::disconnected);
}

TEST_F(CoreManagerTest, theLateEndOfAnEarlierConnectionLeavesTheAttachedCoreAlone)
{
    start();
    const qint64 pid = *service->processId();
    state.setIsCoreRestarting(true);
    // A restart's "socket done" that reaches the listeners only once the new
    // core is attached and connected (the events queued behind a burst).
    events.sendEvent(models::CoreEvent(CoreEventType::crash, {models::JsonValue(Json("socket done"))}));
    // The event is delivered later, and ignoring it leaves little to see. The cleared restart flag
    // is the sign that the manager has handled it, so the checks below do not run too early.
    ASSERT_TRUE(waitUntil([&] { return !state.isCoreRestarting(); }));
    EXPECT_EQ(status, CoreStatus::connected);
    EXPECT_TRUE(service->isCompleted());
    EXPECT_EQ(service->processId(), std::optional<qint64>(pid));
    EXPECT_TRUE(shown.empty());

    // The core's own crash report still takes it down.
    manager->onCrash(u"core panic"_s);
    // The text makes the difference: "socket done" was ignored while the link was up, but any
    // other report, like this one, takes the connected core down.
    EXPECT_EQ(shown, std::vector<QString>{u"core panic"_s});
    EXPECT_EQ(status, CoreStatus::disconnected);
    EXPECT_FALSE(service->isCompleted());
}

TEST_F(CoreManagerTest, aCrashWhileTheProxyRunsEndsTheRunUnlessARestartTakesItOver)
{
    start();
    const common::ScopedInstance stateInstalled{state};
    const common::ScopedInstance controllerInstalled{*_controller};
    // handleStart finds the state and the controller through their shared instances, so both are
    // installed first. They stay installed until the test ends.
    ASSERT_EQ(testing_support::runTask(state.handleStart()).value, true);

    state.setIsCoreRestarting(true);
    manager->onCrash(u"core panic"_s);
    EXPECT_EQ(runsEnded, 0);
    // The first crash used up the restart flag, so the same report now ends the run. It does so
    // although the status is already disconnected.
    manager->onCrash(u"core panic"_s);
    EXPECT_EQ(runsEnded, 1);

    state.endRun();
    manager->onCrash(u"core panic"_s);
    EXPECT_EQ(runsEnded, 1); // nothing ran
}

TEST_F(CoreManagerTest, aRestartOrTheBackgroundSilencesTheCrash)
{
    struct Case
    {
        const char *name;
        bool restarting;
        bool foreground;
        CoreStatus before;
        bool expectShown;
        CoreStatus after;
    };
    // The third row is the odd one: while connecting, the message is shown but the status stays,
    // so a crash report does not interfere with a connect step still under way.
    const std::vector<Case> cases = {
        {"a restart of the core", true, true, CoreStatus::connected, false, CoreStatus::disconnected},
        {"in the background", false, false, CoreStatus::connected, false, CoreStatus::disconnected},
        {"while still connecting", false, true, CoreStatus::connecting, true, CoreStatus::connecting},
        {"in the foreground", false, true, CoreStatus::connected, true, CoreStatus::disconnected},
    };
    start(false);
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // One manager serves all cases, so the messages, flag, foreground and status are set anew
        // each time; otherwise a message from one case would count for the next.
        shown.clear();
        state.setIsCoreRestarting(testCase.restarting);
        foreground = testCase.foreground;
        status = testCase.before;
        manager->onCrash(u"core panic"_s);
        EXPECT_EQ(!shown.empty(), testCase.expectShown);
        EXPECT_EQ(status, testCase.after);
        // The flag is down after every case, including the one that raised it: a restart silences
        // one crash, not those that follow.
        EXPECT_FALSE(state.isCoreRestarting());
    }
}
