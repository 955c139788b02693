// The controller's smaller operations: the guarded task runner, the runtime
// settings, the reactions to the core's events and settings through the core
// container, the local IP and the application's own log lines (proxy
// selection is in proxy_choice_batch_test.cpp).
#include "common/future_ext.h"
#include "controller_fixture.h"
#include "l10n/l10n.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::runTaskVirtual;
using testing_support::waitUntil;
using testing_support::watch;

namespace {

// Waits on the clock the tests move by hand, then throws or gives 42. The failure is thrown after
// the pause, so it reaches whoever awaits the task and not the code that creates it.
QCoro::Task<int> answerLater(common::Duration after, std::optional<QString> failure)
{
    auto pause = common::delay(after);
    co_await std::move(pause);
    if (failure) {
        throw common::Error(*failure);
    }
    co_return 42;
}

// Builds the entry from the same two JSON keys that the core's log events use in the tests below,
// so it goes through the same parsing.
models::Log logLine(const char *level, const char *payload)
{
    return models::Log::fromJson(Json{{"LogLevel", level}, {"Payload", payload}});
}

} // namespace

// Each row runs a task that fails after 10 ms and checks three outlets: the notification, the
// dialog and the warning line. The exception itself must not leave safeRun, which is why the
// outcome carries no error.
TEST_F(ControllerTest, safeRunLogsAndShowsAFailureAndGivesNone)
{
    makeController();
    const struct
    {
        const char *name;
        // Fields left out keep their defaults, so the first row shows that silence is on by
        // default. A missing title is logged as "null", hence the prefix in the other two rows.
        app::SafeRunOptions options;
        bool dialog;
        const char *logLine;
    } cases[] = {
        {"silent by default", {.title = u"Apply"_s}, false, "Apply===> broken"},
        {"a dialog when not silent", {.silence = false}, true, "null===> broken"},
        {"the busy indicator keeps it silent", {.needLoading = true, .silence = false}, false, "null===> broken"},
    };
    for (const auto &row : cases) {
        notified.clear();
        dialogs.clear();
        // The second and third rows log the same text, so the count before the run is kept and the
        // check is for exactly one more line, not for a total of one.
        const int logged = logs.count(QString::fromUtf8(row.logLine), LogLevel::warning);
        auto run = controller->safeRun([] { return answerLater(10ms, u"broken"_s); }, row.options);
        const auto outcome = runTaskVirtual(std::move(run), *time);
        ASSERT_TRUE(outcome.done) << row.name;
        EXPECT_FALSE(outcome.error) << row.name;
        // The outer optional says that the task finished with a result and the inner one is
        // safeRun's own answer. A failure therefore gives a filled outer optional around an empty
        // inner one, while the success below gives 42 inside both.
        EXPECT_EQ(outcome.value, std::optional<std::optional<int>>(std::optional<int>())) << row.name;
        if (row.dialog) {
            EXPECT_TRUE(notified.empty()) << row.name;
            ASSERT_EQ(dialogs.size(), 1u) << row.name;
            EXPECT_EQ(dialogs[0].first, l10n::appLocalizations().tip()) << row.name;
            EXPECT_EQ(dialogs[0].second, u"broken"_s) << row.name;
        } else {
            EXPECT_EQ(notified, std::vector<QString>{u"broken"_s}) << row.name;
            EXPECT_TRUE(dialogs.empty()) << row.name;
        }
        EXPECT_EQ(logs.count(QString::fromUtf8(row.logLine), LogLevel::warning), logged + 1) << row.name;
    }

    // Success gives the value; a task without a value gives true.
    auto value = controller->safeRun([] { return answerLater(10ms, std::nullopt); });
    EXPECT_EQ(runTaskVirtual(std::move(value), *time).value, std::optional<std::optional<int>>(42));
    // A void task has no value to hand back, so true stands for success and an empty optional is
    // left to mean failure.
    auto plain = controller->safeRun([]() -> QCoro::Task<void> { co_return; });
    EXPECT_EQ(runTaskVirtual(std::move(plain), *time).value, std::optional<bool>(true));
}

// The indicator outlasts the task: the failure ends the run at 200 ms, yet loading stays on at 200
// + 799 = 999 ms and goes off at 1000 ms, counted from the start of the run and not from its end.
TEST_F(ControllerTest, theBusyIndicatorOfSafeRunStaysOnForASecond)
{
    makeController();
    // The busy indicator's view watches the slice.
    auto shown = providers::listen(providers::loadingProvider, [](const auto &, const auto &) {});
    auto run = watch(controller->safeRun([] { return answerLater(200ms, u"late failure"_s); }, {.needLoading = true}));
    EXPECT_TRUE(state.appState().loading());
    time->advance(200ms);
    ASSERT_TRUE(run.done());
    EXPECT_TRUE(state.appState().loading());
    time->advance(799ms);
    EXPECT_TRUE(state.appState().loading());
    time->advance(1ms);
    EXPECT_FALSE(state.appState().loading());
}

TEST_F(ControllerTest, settingTogglesAndTheModeCycle)
{
    useProfile();
    makeController();
    // Held by value, so the four toggles below cannot change what they are compared with.
    const models::Config before = state.config();

    controller->updateSystemProxy();
    controller->updateAutoLaunch();
    controller->updateSpeedStatistics();
    controller->updateTun();
    const models::Config &after = state.config();
    EXPECT_EQ(after.networkProps().systemProxy(), !before.networkProps().systemProxy());
    EXPECT_EQ(after.appSetting().autoLaunch(), !before.appSetting().autoLaunch());
    EXPECT_EQ(after.appSetting().showTrayTitle(), !before.appSetting().showTrayTitle());
    EXPECT_EQ(after.patchClashConfig().tun().enable(), !before.patchClashConfig().tun().enable());
    // The rest of the TUN record is kept.
    EXPECT_EQ(after.patchClashConfig().tun().copyWith({.enable = false}), before.patchClashConfig().tun());

    const std::pair<Mode, Mode> cycle[] = {
        {Mode::rule, Mode::global}, {Mode::global, Mode::direct}, {Mode::direct, Mode::rule}};
    for (const auto &[from, to] : cycle) {
        // The mode is set directly before each step, so a row does not depend on the result of the
        // row before it.
        setPatch(state.config().patchClashConfig().copyWith({.mode = from}));
        controller->updateMode();
        EXPECT_EQ(state.config().patchClashConfig().mode(), to) << enumName(from).toStdString();
    }
    // updateMode leaves the current group alone and asks for no check.
    EXPECT_FALSE(state.config().currentProfile()->currentGroupName().has_value());
    // A check is asked for with a delay, so the counter is read only after a second, longer than
    // the 600 ms that suffice for changeMode below. Reading it at once would prove nothing.
    time->advance(1s);
    EXPECT_EQ(state.appState().checkIpNum(), 0);

    // changeMode(global) makes GLOBAL the current group and asks for a check.
    controller->changeMode(Mode::global);
    EXPECT_EQ(state.config().currentProfile()->currentGroupName(), std::optional<QString>(u"GLOBAL"_s));
    time->advance(600ms);
    EXPECT_EQ(state.appState().checkIpNum(), 1);
    // Without a current profile the mode still changes.
    providers::notifier(providers::currentProfileIdProvider)->setValue(std::nullopt);
    controller->changeMode(Mode::rule);
    EXPECT_EQ(state.config().patchClashConfig().mode(), Mode::rule);
}

// The update travels to a running core, whose reply is scripted per row. Both an error reply and
// silence must end the task and give one notification with the row's text.
TEST_F(ControllerTest, aRefusedOrUnansweredSettingsUpdateIsShown)
{
    useProfile();
    makeController();
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);
    const struct
    {
        const char *name;
        Json rule;
        QString shown;
    } cases[] = {
        {"the core's error", Json{{"data", "port in use"}, {"code", -1}}, u"port in use"_s},
        {"no reply", Json{{"drop", true}}, u"The core did not answer the settings update"_s},
    };
    for (const auto &row : cases) {
        // The script is rewritten for each row and governs only updateConfig: the first rule
        // answers with code -1 and a message, the second swallows the request.
        harness.writeScript(Json{{"methods", {{"updateConfig", row.rule}}}});
        notified.clear();
        // Requests recorded earlier, by the start or the previous row, stay in the list, so the
        // wait below is for one more than this count.
        const std::size_t asked = harness.requests("updateConfig").size();
        auto update = watch(controller->updateClashConfig());
        ASSERT_TRUE(harness.waitForRequest("updateConfig", asked + 1)) << row.name;
        // A dropped reply ends only when the request timeout passes on the test's clock. The clock
        // moves after the request is recorded, so the timeout is already running.
        time->advance(core::requestTimeout);
        ASSERT_TRUE(drive([&] { return update.done(); })) << row.name;
        EXPECT_EQ(notified, std::vector<QString>{row.shown}) << row.name;
    }
}

// A missing argument and a null string both give the test URL of the settings; a URL passed in is
// returned as it is.
TEST_F(ControllerTest, theRealTestUrlFallsBackToTheSettings)
{
    useProfile();
    makeController();
    EXPECT_EQ(controller->getRealTestUrl(), testUrl);
    EXPECT_EQ(controller->getRealTestUrl(QString()), testUrl);
    EXPECT_EQ(controller->getRealTestUrl(u"http://127.0.0.1:8/t"_s), u"http://127.0.0.1:8/t"_s);
}

// A visible window is hidden and a hidden one is shown. When the visibility is unknown, the empty
// optional, the window is hidden.
TEST_F(ControllerTest, windowVisibilityFollowsTheWindowService)
{
    std::optional<bool> visible;
    std::vector<QString> calls;
    app::AppControllerOptions options;
    // The callback captures the variable by reference, so each row changes what the controller
    // sees without building a new one.
    options.isWindowVisible = [&] { return visible; };
    options.showWindow = [&] { calls.push_back(u"show"_s); };
    options.hideWindow = [&] { calls.push_back(u"hide"_s); };
    makeController(std::move(options));
    for (const auto &[state, expected] : {std::pair{std::optional<bool>(true), u"hide"_s},
                                          {std::optional<bool>(false), u"show"_s},
                                          {std::optional<bool>(), u"hide"_s}}) {
        visible = state;
        calls.clear();
        controller->updateVisible();
        EXPECT_EQ(calls, std::vector<QString>{expected});
    }
}

TEST_F(ControllerTest, aProfileChangeForgetsDelaysLogsAndConnectionsAndAppliesOnce)
{
    useProfile();
    makeControllerWithContainer();
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);
    ASSERT_EQ(sent("setupConfig").size(), 1u);
    // One known delay is stored so that the later check for an empty map shows a real removal.
    controller->setDelay(models::Delay::fromJson(Json{{"name", "a"}, {"url", testUrl.toStdString()}, {"value", 12}}));
    ASSERT_FALSE(state.appState().delayMap().empty());

    // Editing the DNS while the override is off changes no setup input.
    setPatch(state.config().patchClashConfig().copyWithDns({.enable = false}));
    // Gives a delayed apply time to fire. The list length is still 1000 afterwards, so the
    // reaction to a changed setup did not run.
    time->advance(1s);
    EXPECT_EQ(state.appState().logs().maxLength(), 1000);

    // Turning the override on does: one apply, delays forgotten, lists of 500.
    providers::notifier(providers::overrideDnsProvider)->setValue(true);
    // Checked before the clock moves: the delays and lists are reset as soon as the setting
    // changes, while the setupConfig request follows later and has to be driven.
    EXPECT_TRUE(state.appState().delayMap().empty());
    EXPECT_EQ(state.appState().logs().maxLength(), 500);
    EXPECT_EQ(state.appState().requests().maxLength(), 500);
    ASSERT_TRUE(drive([&] { return sent("setupConfig").size() == 2; }));
    time->advance(2s);
    // The condition is never true, so this simply keeps waiting for 50 ms of real time. Together
    // with the 2 s on the test's clock it gives a second, unwanted apply the chance to show up in
    // the count.
    testing_support::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(sent("setupConfig").size(), 2u);
}

// Events sent by the core over its connection must end up in the logs and requests slices, and the
// log setting must drive startLog and stopLog in the other direction.
TEST_F(ControllerTest, theCoresEventsReachTheSlices)
{
    useProfile();
    makeControllerWithContainer();
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);
    // The log stream follows the setting from the start: off.
    ASSERT_TRUE(harness.waitForRequest("stopLog"));
    EXPECT_TRUE(harness.requests("startLog").empty());

    const std::vector<Json> events = {
        Json{{"type", "log"}, {"data", {{"LogLevel", "warning"}, {"Payload", "slow"}}}},
        Json{{"type", "log"}, {"data", {{"LogLevel", "error"}, {"Payload", "broken rule"}}}},
        Json{{"type", "request"},
             {"data",
              {{"id", "c1"},
               {"metadata", {{"network", "tcp"}, {"host", "example.test"}}},
               {"upload", 1},
               {"download", 2},
               {"start", "2026-01-01T00:00:00Z"},
               {"chains", Json::array()},
               {"rule", "MATCH"},
               {"rulePayload", ""}}}},
    };
    // All three events go in one message. The two log entries must keep their order, so the error
    // line is found at index 1.
    harness.send(Json{{"events", events}});
    ASSERT_TRUE(waitUntil([&] { return state.appState().logs().size() == 2; }));
    EXPECT_EQ(state.appState().logs().at(1).payload(), u"broken rule"_s);
    // Only the error line is shown.
    EXPECT_EQ(notified, std::vector<QString>{u"broken rule"_s});
    ASSERT_TRUE(waitUntil([&] { return state.appState().requests().size() == 1; }));

    // Turning the logs on starts the stream once.
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.openLogs = true});
    });
    // This changes the same settings record but not openLogs, so it must not send a second
    // startLog.
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showLabel = true});
    });
    ASSERT_TRUE(harness.waitForRequest("startLog"));
    // Absence can only be seen by waiting, so a repeated request gets 50 ms to arrive before the
    // counts are read. The single stopLog is the one from the start.
    testing_support::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(harness.requests("startLog").size(), 1u);
    EXPECT_EQ(harness.requests("stopLog").size(), 1u);
}

TEST_F(ControllerTest, theLocalIpIsClearedThenLookedUpAgain)
{
    app::AppControllerOptions options;
    options.localIpAddress = [] { return u"192.168.1.20"_s; };
    makeController(std::move(options));
    // Starts from a different address, so that both the clearing and the new value are visible
    // changes.
    providers::notifier(providers::localIpProvider)->setValue(u"10.0.0.2"_s);
    auto update = watch(controller->updateLocalIp());
    // The old address goes at once, before the clock moves; the new one comes 299 + 1 = 300 ms
    // later.
    EXPECT_FALSE(state.appState().localIp().has_value());
    time->advance(299ms);
    EXPECT_FALSE(update.done());
    time->advance(1ms);
    ASSERT_TRUE(update.done());
    EXPECT_EQ(state.appState().localIp(), std::optional<QString>(u"192.168.1.20"_s));
}

// The controller's addLog changes the existing list in place: a reader sees the line, but the
// listener is not called. The notifier's addLog gives a new list, which calls the listener once
// and still holds the earlier line, hence a size of 2.
TEST_F(ControllerTest, theApplicationsOwnLogLinesGoInPlaceTellingNobody)
{
    makeController();
    int heard = 0;
    auto subscription = providers::listen(providers::logsProvider, [&](const auto &, const auto &) { ++heard; });
    controller->addLog(logLine("info", "own line"));
    EXPECT_EQ(heard, 0);
    ASSERT_EQ(state.appState().logs().size(), 1);
    EXPECT_EQ(providers::read(providers::logsProvider).at(0).payload(), u"own line"_s);
    // A core line after it is a new list, which is told.
    providers::notifier(providers::logsProvider)->addLog(logLine("info", "core line"));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(state.appState().logs().size(), 2);
}
