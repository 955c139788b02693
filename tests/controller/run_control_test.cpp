// Run control against the stand-in core as a real process: start, the
// one-second work, stop, and what a start must not leave behind when the
// core's listener does not come up.
#include <QtCore/QFileInfo>

#include "controller_fixture.h"
#include "mac_machine.h"
#include "manager/proxy_manager.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::waitUntil;
using testing_support::watch;

namespace {

Json delayEvent(int index)
{
    return Json{
        {"type", "delay"},
        {"data", {{"name", "node-" + std::to_string(index)}, {"url", testUrl.toStdString()}, {"value", 40 + index}}}};
}

} // namespace

TEST_F(ControllerTest, theMainRoadFromStartToStop)
{
    useProfile(twoGroupProfile, {.selectedMap = {{u"Proxy"_s, u"b"_s}}});
    harness.writeScript(Json{{"traffic", {{"up", 100}, {"down", 250}}}});
    makeControllerWithContainer();

    // Start: the core is launched and initialised, config.yaml is written
    // and loaded with the selections and the test URL, then the listener.
    startProxy();
    EXPECT_TRUE(QFileInfo::exists(home() + u"/config.yaml"_s));
    const auto setups = sent("setupConfig");
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0], (Json{{"selected-map", {{"Proxy", "b"}}}, {"test-url", testUrl.toStdString()}}));
    const auto records = harness.requests();
    const auto position = [&](const std::string &method) {
        return std::find_if(records.begin(), records.end(), [&](const Json &r) { return r["method"] == method; })
               - records.begin();
    };
    EXPECT_LT(position("initClash"), position("setupConfig"));
    EXPECT_LT(position("setupConfig"), position("startListener"));
    EXPECT_EQ(configRules().front(), "DOMAIN,panel.test,DIRECT");
    EXPECT_EQ(state.appState().groups().size(), 3u); // GLOBAL, Proxy, Other
    EXPECT_EQ(state.appState().coreStatus(), CoreStatus::connected);
    EXPECT_TRUE(state.appState().isInit());
    EXPECT_TRUE(providers::read(providers::isStartProvider));
    EXPECT_TRUE(state.lastSetupState().has_value());

    // Every second: the running time and one traffic sample with the total.
    const qint64 startMs = state.startTime()->toMSecsSinceEpoch();
    const std::size_t polled = harness.requests("getTraffic").size();
    std::optional<qint64> lastRunTime;
    for (std::size_t tick = 1; tick <= 4; ++tick) {
        time->advance(1s);
        ASSERT_TRUE(waitUntil([&] { return state.appState().totalTraffic().up() == 100 * qint64(polled + tick); }));
        EXPECT_EQ(harness.requests("getTraffic").size(), polled + tick);
        const std::optional<qint64> runTime = state.appState().runTime();
        ASSERT_TRUE(runTime.has_value());
        EXPECT_LE(*runTime, common::scheduler().nowMs() - startMs);
        if (lastRunTime) {
            // One pass a second, each 1 s after the previous one ended
            // (which may be a little after it began, while time moved on).
            EXPECT_GE(*runTime - *lastRunTime, 1000);
            EXPECT_LT(*runTime - *lastRunTime, 1100);
        }
        lastRunTime = runTime;
    }
    EXPECT_EQ(state.appState().traffics().size(), qsizetype(polled + 4));
    EXPECT_EQ(state.appState().traffics().at(0).down(), 250);

    // Ten delay results: stored, and the groups are fetched once, 5 s plus
    // the group debounce after the last.
    const std::size_t fetched = harness.requests("getProxies").size();
    std::vector<Json> burst;
    for (int i = 0; i < 10; ++i) {
        burst.push_back(delayEvent(i));
    }
    harness.send(Json{{"events", burst}});
    ASSERT_TRUE(waitUntil([&] {
        const auto *delays = state.appState().delayMap().find(testUrl);
        return delays && delays->size() == 10;
    }));
    time->advance(5s);
    EXPECT_EQ(harness.requests("getProxies").size(), fetched);
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("getProxies", fetched + 1));
    time->advance(10s);
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(harness.requests("getProxies").size(), fetched + 1);

    // Stop: the running time goes at once, before the core hears anything.
    auto stop = watch(controller->updateStatus(false));
    EXPECT_FALSE(state.appState().runTime().has_value());
    EXPECT_FALSE(providers::read(providers::proxyStateProvider).isStart());
    ASSERT_TRUE(drive([&] { return stop.done(); }));
    EXPECT_FALSE(stop.outcome().error);
    EXPECT_TRUE(state.appState().traffics().size() == 0);
    EXPECT_EQ(state.appState().totalTraffic(), models::Traffic());
    ASSERT_TRUE(harness.waitForRequest("resetTraffic"));
    EXPECT_EQ(harness.requests("stopListener").size(), 1u);
    const std::size_t finalPolls = harness.requests("getTraffic").size();
    time->advance(5s);
    settleWithTheCore();
    EXPECT_EQ(harness.requests("getTraffic").size(), finalPolls);
    EXPECT_EQ(state.appState().traffics().size(), 0);
    EXPECT_FALSE(state.appState().runTime().has_value());
}

TEST_F(ControllerTest, runtimeSettingsReachTheCoreOnceAfterTheirDebounce)
{
    useProfile();
    makeControllerWithContainer();
    startProxy();

    // A burst of mode changes: one update with the last mode.
    controller->changeMode(Mode::global);
    time->advance(200ms);
    controller->updateMode(); // global -> direct
    time->advance(599ms);
    EXPECT_TRUE(harness.requests("updateConfig").empty());
    time->advance(1ms);
    ASSERT_TRUE(harness.waitForRequest("updateConfig", 1));
    auto updates = sent("updateConfig");
    EXPECT_EQ(updates[0]["mode"], "direct");
    EXPECT_EQ(updates[0]["mixed-port"], 7890);
    // changeMode(global) made GLOBAL the current group; updateMode did not
    // change it afterwards.
    EXPECT_EQ(state.config().currentProfile()->currentGroupName(), std::optional<QString>(u"GLOBAL"_s));

    // A port change: one update after its own debounce.
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            return patch.copyWith({.mixedPort = 7899});
        });
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("updateConfig", 2));
    updates = sent("updateConfig");
    EXPECT_EQ(updates[1]["mixed-port"], 7899);
    EXPECT_EQ(updates[1]["mode"], "direct");
    EXPECT_EQ(updates[1]["tun"]["enable"], false);

    // A setting outside the runtime parameters sends nothing.
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            return patch.copyWith({.hosts = {{u"a.test"_s, u"127.0.0.1"_s}}});
        });
    time->advance(2s);
    settleWithTheCore();
    EXPECT_EQ(harness.requests("updateConfig").size(), 2u);
}

TEST_F(ControllerTest, aStartWhoseListenerDoesNotComeUpLeavesNothingRunning)
{
    const struct
    {
        const char *name;
        Json rule;
        bool silent;
    } cases[] = {
        {"the core says no", Json{{"data", false}}, false},
        {"the core does not answer", Json{{"drop", true}}, true},
    };
    useProfile();
    makeController();
    std::vector<bool> proxyStates;
    auto subscription =
        providers::listen(providers::proxyStateProvider,
                          [&](const auto &, const models::ProxyState &next) { proxyStates.push_back(next.isStart()); });
    for (const auto &row : cases) {
        harness.writeScript(Json{{"methods", {{"startListener", row.rule}}}});
        notified.clear();
        const std::size_t asked = harness.requests("startListener").size();
        controller->updateStart();
        ASSERT_TRUE(drive([&] { return harness.requests("startListener").size() > asked; })) << row.name;
        const qint64 askedMs = time->nowMs();
        ASSERT_TRUE(drive([&] { return !notified.empty(); })) << row.name;
        // A reply that never comes is given up after 180 s, not earlier.
        EXPECT_EQ(time->nowMs() - askedMs, row.silent ? 180'000 : 0) << row.name;
        EXPECT_EQ(notified.back(), u"The core did not start its listener"_s) << row.name;
        EXPECT_FALSE(state.appState().runTime().has_value()) << row.name;
        EXPECT_FALSE(state.startTime().has_value()) << row.name;
        EXPECT_FALSE(state.isUpdateLoopRunning()) << row.name;
        EXPECT_TRUE(harness.requests("getTraffic").empty()) << row.name;
    }
    // The derived proxy state never turned on, so the system proxy was never touched.
    EXPECT_TRUE(std::find(proxyStates.begin(), proxyStates.end(), true) == proxyStates.end());

    // With a working listener the next start runs.
    harness.writeScript(Json::object());
    startProxy();
    EXPECT_TRUE(state.appState().runTime().has_value());
}

TEST_F(ControllerTest, aFailedApplyIsMadeAgainAtTheNextStart)
{
    useProfile();
    harness.writeScript(Json{{"methods", {{"setupConfig", {{"data", "rejected by the core"}, {"code", -1}}}}}});
    makeController();
    startProxy();
    EXPECT_NE(std::find(notified.begin(), notified.end(), u"rejected by the core"_s), notified.end());
    EXPECT_FALSE(state.lastSetupState().has_value());
    // The start that connected the core has just applied; it does not try
    // again at once.
    time->advance(2s);
    settleWithTheCore();
    ASSERT_EQ(sent("setupConfig").size(), 1u);
    EXPECT_EQ(logs.count(u"null===> rejected by the core"_s, LogLevel::warning), 1);

    // Stop, then start with the core accepting: the same inputs apply again.
    harness.writeScript(Json::object());
    ASSERT_TRUE(driveTask(controller->updateStatus(false)).done);
    startProxy();
    time->advance(599ms);
    EXPECT_EQ(sent("setupConfig").size(), 1u);
    time->advance(1ms);
    ASSERT_TRUE(drive([&] { return state.lastSetupState().has_value(); }));
    EXPECT_EQ(sent("setupConfig").size(), 2u);

    // Unchanged inputs: no apply at the next start.
    ASSERT_TRUE(driveTask(controller->updateStatus(false)).done);
    startProxy();
    time->advance(2s);
    settleWithTheCore();
    EXPECT_EQ(sent("setupConfig").size(), 2u);
}

TEST_F(ControllerTest, aStartWithAConnectedCoreGoesStraightToTheListener)
{
    useProfile();
    makeController();
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);
    ASSERT_EQ(harness.requests("initClash").size(), 1u);
    startProxy();
    EXPECT_EQ(harness.requests("initClash").size(), 1u);
    EXPECT_EQ(harness.requests("getIsInit").size(), 1u);
    EXPECT_TRUE(state.appState().runTime().has_value());
}

TEST_F(ControllerTest, aStartingCoreIsWaitedForAndOneThatNeverConnectsIsGivenUpAfterThirtySeconds)
{
    const struct
    {
        const char *name;
        Json script;
        bool connects;
    } cases[] = {
        // Slower than the time-out would be at twice real time, yet no
        // virtual time passes while the process comes up.
        {"connects late", Json{{"connectDelayMs", 300}}, true},
        {"never connects", Json{{"connect", false}}, false},
    };
    makeController();
    for (const auto &row : cases) {
        harness.writeScript(row.script);
        const qint64 startedMs = time->nowMs();
        const auto connected = driveTask(controller->tryStartCore());
        ASSERT_TRUE(connected.done) << row.name;
        EXPECT_EQ(!connected.error, row.connects) << row.name << connected.errorText().toStdString();
        EXPECT_EQ(service->isCompleted(), row.connects) << row.name;
        if (row.connects) {
            EXPECT_LT(time->nowMs() - startedMs, 30'000) << row.name;
        } else {
            EXPECT_EQ(time->nowMs() - startedMs, 30'000) << row.name;
        }
        testing_support::runTask(service->shutdown());
    }
}

TEST_F(ControllerTest, aCrashedCoreIsConnectedAgainByTheNextStart)
{
    useProfile();
    makeControllerWithContainer();
    startProxy();
    ASSERT_TRUE(driveTask(controller->updateStatus(false)).done);

    // The connect that the start made is over: this crash is shown.
    harness.send(Json{{"crash", 9}});
    ASSERT_TRUE(waitUntil([&] { return state.appState().coreStatus() == CoreStatus::disconnected; }));
    EXPECT_NE(std::find(notified.begin(), notified.end(), u"socket done"_s), notified.end());

    notified.clear();
    startProxy();
    EXPECT_EQ(state.appState().coreStatus(), CoreStatus::connected);
    EXPECT_EQ(harness.requests("initClash").size(), 2u);
    EXPECT_TRUE(state.appState().runTime().has_value());
    // The end of the old connection was not shown again.
    EXPECT_EQ(std::find(notified.begin(), notified.end(), u"socket done"_s), notified.end());
}

TEST_F(ControllerTest, aCoreCrashWhileRunningEndsTheRunAndClearsTheSystemProxyAtOnce)
{
    // Left running, the machine's proxy would point at a port where nothing
    // listens and the user would have no network until they pressed stop.
    testing_support::MacMachine machine;
    machine.setServices({u"Wi-Fi"_s});
    providers::notifier(providers::networkSettingProvider)->updateState([](const models::NetworkProps &props) {
        return props.copyWith({.systemProxy = true});
    });
    manager::ProxyManager proxyManager;
    useProfile();
    harness.writeScript(Json{{"traffic", {{"up", 100}, {"down", 250}}}});
    makeControllerWithContainer();
    startProxy();
    const QStringList turnedOn{u"-setwebproxystate"_s, u"Wi-Fi"_s, u"on"_s};
    const QStringList turnedOff{u"-setwebproxystate"_s, u"Wi-Fi"_s, u"off"_s};
    ASSERT_TRUE(waitUntil([&] { return machine.changes().contains(turnedOn); }));
    time->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return state.appState().totalTraffic().up() > 0; }));
    const qsizetype beforeCrash = machine.changes().size();

    harness.send(Json{{"crash", 9}});
    // Cleared without a tick of the loop.
    ASSERT_TRUE(waitUntil([&] { return machine.changes().mid(beforeCrash).contains(turnedOff); }));
    EXPECT_EQ(state.appState().coreStatus(), CoreStatus::disconnected);
    EXPECT_FALSE(state.appState().runTime().has_value());
    EXPECT_FALSE(state.startTime().has_value());
    EXPECT_EQ(state.appState().totalTraffic(), models::Traffic());
    EXPECT_NE(std::find(notified.begin(), notified.end(), u"socket done"_s), notified.end());
    // A pass that was under way when the core went ends with its failed
    // requests; no further pass is armed.
    ASSERT_TRUE(waitUntil([&] { return !state.isUpdateLoopRunning(); }));
    time->advance(3s);
    EXPECT_FALSE(state.isUpdateLoopRunning());

    // The next start connects a new core.
    startProxy();
    EXPECT_EQ(state.appState().coreStatus(), CoreStatus::connected);
    EXPECT_EQ(harness.requests("initClash").size(), 2u);
    EXPECT_TRUE(state.appState().runTime().has_value());
}

TEST_F(ControllerTest, aStopStillWaitingForTheCoreLeavesAStartMadeMeanwhileRunning)
{
    useProfile();
    makeController();
    startProxy();

    // The core does not answer the stop; the proxy shows stopped at once and
    // polls no more.
    harness.writeScript(Json{{"methods", {{"stopListener", {{"drop", true}}}}}});
    auto stop = watch(controller->updateStatus(false));
    ASSERT_TRUE(harness.waitForRequest("stopListener"));
    EXPECT_FALSE(stop.done());
    EXPECT_FALSE(state.isUpdateLoopRunning());

    // Started again before the stop's request times out.
    harness.writeScript(Json::object());
    startProxy();
    const qint64 startedMs = state.startTime()->toMSecsSinceEpoch();
    time->advance(180s);
    ASSERT_TRUE(drive([&] { return stop.done(); }));

    // The late end of the stop leaves that run alone: its loop goes on and
    // the core's counters are not reset under it.
    EXPECT_TRUE(state.isUpdateLoopRunning());
    EXPECT_EQ(state.startTime(), std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(startedMs)));
    const std::size_t polled = harness.requests("getTraffic").size();
    ASSERT_TRUE(drive([&] { return harness.requests("getTraffic").size() >= polled + 2; }, 10s));
    EXPECT_TRUE(state.appState().runTime().has_value());
    EXPECT_TRUE(harness.requests("resetTraffic").empty());
}
