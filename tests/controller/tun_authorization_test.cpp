// The TUN authorisation: its decisions on their own with the prompt and the
// restart as recording hooks, then against the stand-in core with the
// administrator prompt as a command stand-in.
#include "controller/tun_authorization.h"

#include "common/future_ext.h"
#include "controller_fixture.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::waitUntil;
using testing_support::watch;

namespace {

// The authorisation with hooks that record what it did; the prompt answers
// when the test completes `prompt`.
struct RecordedAuthorization
{
    explicit RecordedAuthorization(bool realTunEnabled)
        : realTun(realTunEnabled),
          authorization({
              .isRealTunEnabled = [this] { return realTun; },
              .setRealTunEnabled = [this](bool enable) { realTun = enable; },
              .authorizeCore = [this] { return _prompt(); },
              .restartCore = [this] { return _restart(); },
          })
    { }

    bool realTun;
    int prompts = 0;
    int restarts = 0;
    common::Completer<AuthorizeCode> prompt;
    app::TunAuthorization authorization;

private:
    QCoro::Task<AuthorizeCode> _prompt()
    {
        ++prompts;
        co_return co_await prompt.future();
    }

    QCoro::Task<void> _restart()
    {
        ++restarts;
        co_return;
    }
};

// What the administrator prompt answers and how the core looks before and
// after it.
struct PromptScript
{
    QString before;
    int promptExit = 0;
    QString after;
};

} // namespace

TEST(TunAuthorizationDecisions, eachAnswerOfThePrompt)
{
    const struct
    {
        const char *name;
        bool enable;
        bool realTunBefore;
        std::optional<AuthorizeCode> answer; // none: no prompt expected
        app::ApplyOutcome outcome;
        bool realTunAfter;
        int restarts;
    } cases[] = {
        {"turningOffNeverAsks", false, true, std::nullopt, app::ApplyOutcome::applied, false, 0},
        {"tunInEffectNeverAsks", true, true, std::nullopt, app::ApplyOutcome::applied, true, 0},
        {"anAuthorisedCoreTurnsTunOn", true, false, AuthorizeCode::none, app::ApplyOutcome::applied, true, 0},
        {"aRefusalLeavesTunOff", true, false, AuthorizeCode::error, app::ApplyOutcome::applied, false, 0},
        {"aGrantDropsTheApplyAndRestarts", true, false, AuthorizeCode::success, app::ApplyOutcome::dropped, false, 1},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        RecordedAuthorization recorded(row.realTunBefore);
        const auto outcome = watch(recorded.authorization.request(row.enable));
        EXPECT_EQ(recorded.prompts, row.answer ? 1 : 0);
        if (row.answer) {
            EXPECT_FALSE(outcome.done());
            recorded.prompt.complete(*row.answer);
        }
        ASSERT_TRUE(outcome.done());
        EXPECT_EQ(outcome.outcome().value, row.outcome);
        EXPECT_EQ(recorded.realTun, row.realTunAfter);
        EXPECT_EQ(recorded.restarts, row.restarts);
    }
}

TEST(TunAuthorizationDecisions, appliesAskingMeanwhileShareThePromptAndItsOutcome)
{
    for (const auto &[answer, outcome] : {std::pair{AuthorizeCode::success, app::ApplyOutcome::dropped},
                                          std::pair{AuthorizeCode::error, app::ApplyOutcome::applied}}) {
        SCOPED_TRACE(static_cast<int>(answer));
        RecordedAuthorization recorded(false);
        const auto first = watch(recorded.authorization.request(true));
        const auto second = watch(recorded.authorization.request(true));
        recorded.prompt.complete(answer);
        ASSERT_TRUE(first.done() && second.done());
        EXPECT_EQ(first.outcome().value, outcome);
        EXPECT_EQ(second.outcome().value, outcome);
        EXPECT_EQ(recorded.prompts, 1);
        EXPECT_EQ(recorded.restarts, answer == AuthorizeCode::success ? 1 : 0);

        // The prompt is over: the next apply asks again.
        recorded.prompt = {};
        const auto third = watch(recorded.authorization.request(true));
        EXPECT_EQ(recorded.prompts, 2);
        recorded.prompt.complete(AuthorizeCode::none);
        EXPECT_TRUE(third.done());
    }
}
class TunTest : public ControllerTest
{
protected:
    // A current profile with TUN requested in the patch.
    void requestTun(bool enable = true)
    {
        useProfile();
        const models::ClashConfig patch = state.config().patchClashConfig();
        state.setConfig(state.config().copyWith({.patchClashConfig = patch.copyWithTun({.enable = enable})}));
    }

    void script(const PromptScript &prompt)
    {
        commands.script(u"stat"_s, prompt.before.toUtf8(), 0, 1);
        commands.script(u"stat"_s, prompt.after.toUtf8());
        commands.script(u"osascript"_s, {}, prompt.promptExit);
    }

    [[nodiscard]] bool configTun() const { return configYaml()["tun"]["enable"].as<bool>(); }
    [[nodiscard]] qsizetype prompts() const { return commands.callsOf(u"osascript"_s).size(); }

    // Connects and initialises the core, which applies the profile.
    void connect()
    {
        const auto connected = driveTask(controller->tryStartCore());
        ASSERT_TRUE(connected.done);
        ASSERT_FALSE(connected.error) << connected.errorText().toStdString();
    }
};

TEST_F(TunTest, anAuthorisedCoreGetsTunWithoutAPrompt)
{
    requestTun();
    script({authorisedStat, 0, authorisedStat});
    makeController();
    connect();
    EXPECT_EQ(prompts(), 0);
    EXPECT_TRUE(state.appState().realTunEnable());
    EXPECT_TRUE(configTun());
    EXPECT_EQ(sent("setupConfig").size(), 1u);
}

TEST_F(TunTest, aRefusedPromptLeavesTunOffAndTheNextApplyAsksAgain)
{
    requestTun();
    script({userStat, 1, userStat});
    makeController();
    connect();
    EXPECT_EQ(prompts(), 1);
    EXPECT_FALSE(state.appState().realTunEnable());
    EXPECT_FALSE(configTun());
    // The setting stays on, and nothing is shown.
    EXPECT_TRUE(state.config().patchClashConfig().tun().enable());
    EXPECT_TRUE(notified.empty());

    ASSERT_TRUE(driveTask(controller->applyProfile()).done);
    EXPECT_EQ(prompts(), 2);
    EXPECT_FALSE(configTun());
}

TEST_F(TunTest, aGrantThatChangedNothingCountsAsRefused)
{
    requestTun();
    script({userStat, 0, userStat});
    makeController();
    connect();
    EXPECT_EQ(prompts(), 1);
    EXPECT_FALSE(state.appState().realTunEnable());
    EXPECT_FALSE(configTun());
    EXPECT_EQ(harness.requests("initClash").size(), 1u); // no restart
}

TEST_F(TunTest, aGrantRestartsTheCoreWhoseApplyCarriesTun)
{
    requestTun();
    script({userStat, 0, authorisedStat});
    makeControllerWithContainer();
    connect();
    EXPECT_EQ(prompts(), 1);
    // The apply that asked wrote nothing; the restart connected a new core,
    // initialised it and applied with TUN on.
    ASSERT_TRUE(drive([&] { return harness.requests("initClash").size() == 2; }));
    EXPECT_EQ(sent("setupConfig").size(), 1u);
    EXPECT_TRUE(configTun());
    EXPECT_TRUE(state.appState().realTunEnable());
    EXPECT_EQ(state.appState().coreStatus(), CoreStatus::connected);
    // The end of the old connection was no crash to show.
    EXPECT_TRUE(notified.empty());

    // Turning TUN off never asks.
    controller->updateTun();
    time->advance(600ms);
    ASSERT_TRUE(drive([&] { return !state.appState().realTunEnable(); }));
    ASSERT_TRUE(harness.waitForRequest("updateConfig"));
    EXPECT_EQ(sent("updateConfig").back()["tun"]["enable"], false);
    EXPECT_EQ(prompts(), 1);
}

TEST_F(TunTest, aRunWhoseListenerDoesNotComeBackAfterTheRestartEnds)
{
    requestTun(false);
    makeControllerWithContainer();
    startProxy();
    ASSERT_TRUE(state.appState().runTime().has_value());

    // TUN is granted while the proxy runs; the restarted core does not start
    // its listener again.
    commands.script(u"stat"_s, userStat.toUtf8(), 0, 1);
    commands.script(u"stat"_s, authorisedStat.toUtf8());
    harness.writeScript(Json{{"methods", {{"startListener", {{"data", false}}}}}});
    controller->updateTun();
    time->advance(600ms);
    ASSERT_TRUE(drive([&] { return !notified.empty(); }));
    EXPECT_EQ(notified.back(), u"The core did not start its listener"_s);
    EXPECT_EQ(harness.requests("initClash").size(), 2u);
    EXPECT_EQ(state.appState().coreStatus(), CoreStatus::connected);

    // Nothing is reported running while nothing listens.
    EXPECT_FALSE(state.appState().runTime().has_value());
    EXPECT_FALSE(state.startTime().has_value());
    EXPECT_FALSE(state.isUpdateLoopRunning());
    const std::size_t polled = harness.requests("getTraffic").size();
    time->advance(5s);
    settleWithTheCore();
    EXPECT_EQ(harness.requests("getTraffic").size(), polled);
}

TEST_F(TunTest, aRunWhoseListenerComesBackAfterTheRestartGoesOn)
{
    requestTun(false);
    makeControllerWithContainer();
    startProxy();
    const std::optional<QDateTime> startedAt = state.startTime();
    ASSERT_TRUE(startedAt.has_value());

    // TUN is granted while the proxy runs; the restarted core starts its
    // listener again, and the run carries on over it.
    script({userStat, 0, authorisedStat});
    controller->updateTun();
    time->advance(600ms);
    ASSERT_TRUE(drive([&] {
        return harness.requests("startListener").size() == 2 && state.appState().realTunEnable()
               && !state.isCoreRestarting();
    }));
    settleWithTheCore();
    EXPECT_EQ(harness.requests("initClash").size(), 2u);
    EXPECT_EQ(state.appState().coreStatus(), CoreStatus::connected);
    // The end of the old connection was no crash, and nothing failed.
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(state.startTime(), startedAt);
    EXPECT_TRUE(state.appState().runTime().has_value());
    EXPECT_TRUE(state.isUpdateLoopRunning());
    EXPECT_TRUE(harness.requests("stopListener").empty());

    // The one-second loop polls the new core.
    const std::size_t polled = harness.requests("getTraffic").size();
    time->advance(1s);
    ASSERT_TRUE(drive([&] { return harness.requests("getTraffic").size() > polled; }));
}

TEST_F(TunTest, concurrentAppliesShareOneAuthorisationAndOneRestart)
{
    requestTun(false);
    script({userStat, 0, authorisedStat});
    makeControllerWithContainer();
    connect();
    ASSERT_EQ(sent("setupConfig").size(), 1u);

    // A runtime update (through the TUN setting) and a full apply at once.
    controller->updateTun();
    controller->applyProfileDebounce();
    time->advance(600ms);
    ASSERT_TRUE(drive([&] { return state.appState().realTunEnable(); }));
    ASSERT_TRUE(drive([&] { return sent("setupConfig").size() == 2; }));
    EXPECT_EQ(prompts(), 1);
    EXPECT_EQ(harness.requests("initClash").size(), 2u);
    // Neither of the two went on after the grant: no update was sent.
    EXPECT_TRUE(harness.requests("updateConfig").empty());
    EXPECT_TRUE(configTun());
}
