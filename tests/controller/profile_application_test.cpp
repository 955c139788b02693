// Profile application against the stand-in core: the DIRECT rules in front
// of every other rule, and the group refresh with its retries (the TUN
// authorisation is in tun_authorization_test.cpp).
#include "controller_fixture.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::waitUntil;

TEST_F(ControllerTest, theDirectRulesComeFirstThenThePatchRulesThenTheProfiles)
{
    // The profile brings the last two expected rules, the one for profile.test and the closing
    // MATCH.
    useProfile();
    state.setPanelBaseUrl(u"panel.test"_s); // a bare host is taken as it is
    // A named host becomes a DOMAIN rule, while an address literal becomes an IP-CIDR rule with
    // /32 and no-resolve. In the expected list the address comes first, although it is the second
    // argument here.
    common::KestrixHttpOverrides::registerUpdateDownloadHosts({u"https://mirror.test/pkg.zip"_s},
                                                              u"https://203.0.113.9/pkg.zip"_s);
    const models::ClashConfig patch = state.config().patchClashConfig();
    state.setConfig(
        state.config().copyWith({.patchClashConfig = patch.copyWith({.rule = {u"DOMAIN,blocked.test,REJECT"_s}})}));
    app::AppControllerOptions options;
    // Five entries that add one host: both api.panel.test addresses share a rule, the unreadable
    // and the empty entry give none, and panel.test is already there as the panel base address.
    options.builtInPanelAddresses = [] {
        return QStringList{u"https://api.panel.test/v1"_s, u"https://api.panel.test/v2"_s, u"not a url://"_s, QString(),
                           u"panel.test"_s};
    };
    makeController(std::move(options));
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);

    // The order is compared as well as the content, because the core takes the first rule that
    // matches: a DIRECT rule placed after MATCH would have no effect.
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
    EXPECT_EQ(state.config().patchClashConfig().rule(),
              models::ImmutableList<QString>({u"DOMAIN,blocked.test,REJECT"_s}));
}

TEST_F(ControllerTest, anEmptyOrFailedGroupFetchLeavesNoGroups)
{
    useProfile();
    makeController();
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);
    // A baseline of three groups, so that the empty list checked below must come from the fetch.
    ASSERT_EQ(state.appState().groups().size(), 3u);

    // calls is the number of getProxies requests that a single updateGroups makes. An empty answer
    // is asked for again, up to three requests, while an answer that cannot be read ends the
    // refresh after one.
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
        // The harness keeps earlier requests too, so a row is judged by the difference to this
        // count.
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
