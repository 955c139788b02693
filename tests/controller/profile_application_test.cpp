// Profile application against the stand-in core: the TUN authorisation with
// the administrator prompt as a stand-in, the DIRECT rules in front of every
// other rule, and the group refresh with its retries.
#include "controller_fixture.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::waitUntil;

namespace {

// What the administrator prompt answers and how the core looks before and
// after it.
struct PromptScript
{
    QString before;
    int promptExit = 0;
    QString after;
};

} // namespace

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
    testing_support::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(harness.requests("getTraffic").size(), polled);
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

TEST_F(ControllerTest, theDirectRulesComeFirstThenThePatchRulesThenTheProfiles)
{
    useProfile();
    state.setPanelBaseUrl(u"panel.test"_s); // a bare host is taken as it is
    common::KestrixHttpOverrides::registerUpdateDownloadHosts({u"https://mirror.test/pkg.zip"_s},
                                                              u"https://203.0.113.9/pkg.zip"_s);
    const models::ClashConfig patch = state.config().patchClashConfig();
    state.setConfig(state.config().copyWith({.patchClashConfig = patch.copyWith({.rule = {u"DOMAIN,blocked.test,REJECT"_s}})}));
    app::AppControllerOptions options;
    options.builtInPanelAddresses = [] {
        return QStringList{u"https://api.panel.test/v1"_s, u"https://api.panel.test/v2"_s, u"not a url://"_s,
                           QString(), u"panel.test"_s};
    };
    makeController(std::move(options));
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);

    const std::vector<std::string> expected = {
        "DOMAIN,api.panel.test,DIRECT",
        "DOMAIN,panel.test,DIRECT",
        "IP-CIDR,203.0.113.9/32,DIRECT,no-resolve",
        "DOMAIN,mirror.test,DIRECT",
        "DOMAIN,blocked.test,REJECT",
        "DOMAIN,profile.test,Proxy",
        "MATCH,Proxy",
    };
    EXPECT_EQ(configRules(), expected);
    // The stored patch keeps its own rules only.
    EXPECT_EQ(state.config().patchClashConfig().rule(), models::ImmutableList<QString>({u"DOMAIN,blocked.test,REJECT"_s}));
}

TEST_F(ControllerTest, anEmptyOrFailedGroupFetchLeavesNoGroups)
{
    useProfile();
    makeController();
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);
    ASSERT_EQ(state.appState().groups().size(), 3u);

    const struct
    {
        const char *name;
        Json reply;
        std::size_t calls;
    } cases[] = {
        {"no groups three times", Json::object(), 3},
        {"a map the groups cannot be read from", Json{{"a", {{"type", "Socks5"}}}}, 1},
    };
    for (const auto &row : cases) {
        harness.writeScript(Json{{"methods", {{"getProxies", {{"data", row.reply}}}}}});
        const std::size_t before = harness.requests("getProxies").size();
        ASSERT_TRUE(driveTask(controller->updateGroups()).done) << row.name;
        EXPECT_EQ(harness.requests("getProxies").size(), before + row.calls) << row.name;
        EXPECT_TRUE(state.appState().groups().empty()) << row.name;

        // Back to the real groups before the next case.
        harness.writeScript(Json::object());
        ASSERT_TRUE(driveTask(controller->updateGroups()).done);
        ASSERT_EQ(state.appState().groups().size(), 3u);
    }
}
