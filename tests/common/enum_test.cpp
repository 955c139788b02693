/*
 * Pins the texts and numbers by which enum values are stored and shown, and the lookups built on
 * them. One helper sends a value through JSON in both directions and through its display text, and
 * a long table applies it to sample members of many enums. The remaining tests cover what readers
 * refuse, declaration order and counts, the words used for groups and rules, and a lookup by
 * object identity. A renamed member or changed text shows up here before it can make saved data
 * unreadable.
 */
#include "enum/enum.h"

#include <gtest/gtest.h>

namespace {

// Checks one member three ways: written to JSON, read back from the same JSON, and turned into its
// display text. The expected JSON is a json value and not a string, so enums stored as numbers use
// the same helper. The display text is streamed on failure to tell which row broke.
template<typename E>
void expectJson(E value, const nlohmann::json &text, const char *textForm)
{
    EXPECT_EQ(nlohmann::json(value), text) << textForm;
    EXPECT_EQ(text.get<E>(), value) << textForm;
    EXPECT_EQ(enumText(value).toStdString(), textForm);
}

} // namespace

TEST(Enumerations, jsonTextsAndTextForms)
{
    // Display texts have the form type name, dot, member name, and do not depend on the JSON form.
    expectJson(ProxyBrowserKind::edge, "edge", "ProxyBrowserKind.edge");
    expectJson(ProxyBrowserLaunchResult::proxyAuthenticationRequired, "proxyAuthenticationRequired",
               "ProxyBrowserLaunchResult.proxyAuthenticationRequired");
    expectJson(ProxyBrowserReadiness::authenticationRequired, "authenticationRequired",
               "ProxyBrowserReadiness.authenticationRequired");
    expectJson(ReplaceScope::subscriptionOnly, "subscriptionOnly", "ReplaceScope.subscriptionOnly");
    expectJson(SupportPlatform::MacOS, "MacOS", "SupportPlatform.MacOS");
    expectJson(GroupType::URLTest, "URLTest", "GroupType.URLTest");
    expectJson(Mode::global, "global", "Mode.global");
    expectJson(ViewMode::laptop, "laptop", "ViewMode.laptop");
    expectJson(LogLevel::silent, "silent", "LogLevel.silent");
    expectJson(TrafficUnit::TB, "TB", "TrafficUnit.TB");
    expectJson(NavigationItemMode::more, "more", "NavigationItemMode.more");
    expectJson(ProxiesSortType::delay, "delay", "ProxiesSortType.delay");
    expectJson(TunStack::mixed, "mixed", "TunStack.mixed");
    expectJson(AccessControlMode::rejectSelected, "rejectSelected", "AccessControlMode.rejectSelected");
    expectJson(AccessSortType::time, "time", "AccessSortType.time");
    // This enum is stored as a number: success is 0 and error is -1, while the display text still
    // uses the names.
    expectJson(ResultType::success, 0, "ResultType.success");
    expectJson(ResultType::error, -1, "ResultType.error");
    expectJson(CoreEventType::crash, "crash", "CoreEventType.crash");
    expectJson(CoreStatus::disconnected, "disconnected", "CoreStatus.disconnected");
    expectJson(FindProcessMode::off, "off", "FindProcessMode.off");
    // The trailing underscore exists because delete is a C++ keyword; neither the JSON nor the
    // display text carries it.
    expectJson(ChipType::delete_, "delete", "ChipType.delete");
    expectJson(CommonCardType::filled, "filled", "CommonCardType.filled");
    expectJson(ProxiesType::list, "list", "ProxiesType.list");
    expectJson(ProxiesLayout::tight, "tight", "ProxiesLayout.tight");
    expectJson(ProxyCardType::min, "min", "ProxyCardType.min");
    expectJson(DnsMode::normal, "normal", "DnsMode.normal");
    // The hyphenated JSON text differs from the member name here, so the JSON form cannot be
    // derived from the identifier.
    expectJson(DnsMode::fakeIp, "fake-ip", "DnsMode.fakeIp");
    expectJson(DnsMode::redirHost, "redir-host", "DnsMode.redirHost");
    expectJson(ExternalControllerStatus::close, "", "ExternalControllerStatus.close");
    expectJson(ExternalControllerStatus::open, "127.0.0.1:9090", "ExternalControllerStatus.open");
    expectJson(KeyboardModifier::capsLock, "capsLock", "KeyboardModifier.capsLock");
    expectJson(HotAction::tun, "tun", "HotAction.tun");
    expectJson(ProxiesIconStyle::icon, "icon", "ProxiesIconStyle.icon");
    expectJson(RouteMode::bypassPrivate, "bypassPrivate", "RouteMode.bypassPrivate");
    expectJson(ActionMethod::getCurrentProfileName, "getCurrentProfileName", "ActionMethod.getCurrentProfileName");
    expectJson(AuthorizeCode::none, "none", "AuthorizeCode.none");
    expectJson(FunctionTag::savePreferences, "savePreferences", "FunctionTag.savePreferences");
    expectJson(DashboardWidget::outboundModeV2, "outboundModeV2", "DashboardWidget.outboundModeV2");
    expectJson(GeodataLoader::memconservative, "memconservative", "GeodataLoader.memconservative");
    expectJson(PageLabel::userInfo, "userInfo", "PageLabel.userInfo");
    // The JSON text keeps the underscores; the hyphenated spelling used in rules comes from
    // RuleActionExt::keyword.
    expectJson(RuleAction::SRC_IP_CIDR, "SRC_IP_CIDR", "RuleAction.SRC_IP_CIDR");
    expectJson(OverrideRuleType::added, "added", "OverrideRuleType.added");
    expectJson(OverwriteType::script, "script", "OverwriteType.script");
    expectJson(RuleTarget::REJECT, "REJECT", "RuleTarget.REJECT");
    expectJson(RecoveryStrategy::override, "override", "RecoveryStrategy.override");
    expectJson(Language::javaScript, "javaScript", "Language.javaScript");
    expectJson(QueryTag::proxies, "proxies", "QueryTag.proxies");
}

TEST(Enumerations, readersRefuseUnknownTexts)
{
    // Reads are wrapped in functions so that each runs inside EXPECT_THROW and a failure names its
    // case. The cases mix unknown text, a wrong JSON type and a number outside the known values;
    // "fakeIp" fails because only "fake-ip" is accepted.
    const std::vector<std::pair<const char *, std::function<void()>>> cases{
        {"DnsMode by member name", [] { (void)nlohmann::json("fakeIp").get<DnsMode>(); }},
        {"Mode unknown", [] { (void)nlohmann::json("Rule").get<Mode>(); }},
        {"ResultType as name", [] { (void)nlohmann::json("success").get<ResultType>(); }},
        {"ResultType other number", [] { (void)nlohmann::json(1).get<ResultType>(); }},
        {"Mode as number", [] { (void)nlohmann::json(0).get<Mode>(); }},
    };
    for (const auto &[name, read] : cases) {
        EXPECT_THROW(read(), UnknownEnumValue) << name;
    }
}

TEST(Enumerations, declarationOrderAndLookups)
{
    // The counts are fixed numbers, so adding or removing a member means updating them here.
    EXPECT_EQ(enumCount<ActionMethod>(), 39u);
    EXPECT_EQ(enumCount<RuleAction>(), 33u);
    EXPECT_EQ(enumValues<TrafficUnit>()[2], TrafficUnit::MB);
    // Indexes start at 0 in declaration order, so moving a member breaks this check.
    EXPECT_EQ(enumIndex(LogLevel::warning), 2);
    // The list follows declaration order, which makes the order part of the contract as well as
    // the names.
    EXPECT_EQ(GroupTypeExtension::valueList(),
              QStringList({QStringLiteral("Selector"), QStringLiteral("URLTest"), QStringLiteral("Fallback"),
                           QStringLiteral("LoadBalance"), QStringLiteral("Relay")}));
    EXPECT_TRUE(GroupTypeExtension::isComputedSelected(GroupType::Fallback));
    EXPECT_FALSE(GroupTypeExtension::isComputedSelected(GroupType::Selector));
}

// Profile files use their own words for group types, separate from the JSON texts: "url-test" is
// read here, whereas the JSON form of the same type is "URLTest".
TEST(Enumerations, profileGroupWordsAreReadExactly)
{
    const std::vector<std::pair<std::string, GroupType>> words{
        {"url-test", GroupType::URLTest},         {"select", GroupType::Selector}, {"fallback", GroupType::Fallback},
        {"load-balance", GroupType::LoadBalance}, {"relay", GroupType::Relay},
    };
    for (const auto &[word, type] : words) {
        EXPECT_EQ(GroupTypeExtension::parseProfileType(word), type) << word;
    }
    // Matching is exact: the JSON text "URLTest", a different capital or an underscore in place of
    // the hyphen is refused with an exception, not mapped to a default.
    for (const char *bad : {"URLTest", "Select", "url_test", ""}) {
        EXPECT_THROW((void)GroupTypeExtension::parseProfileType(bad), UnknownEnumValue) << bad;
    }
}

TEST(Enumerations, ruleActionKeywordsAndOptions)
{
    // The rule keyword has hyphens where the member name has underscores, and fromKeyword undoes
    // this: DST-PORT gives DST_PORT.
    EXPECT_EQ(RuleActionExt::keyword(RuleAction::PROCESS_NAME_REGEX), QStringLiteral("PROCESS-NAME-REGEX"));
    EXPECT_EQ(RuleActionExt::keyword(RuleAction::AND), QStringLiteral("AND"));
    EXPECT_EQ(RuleActionExt::fromKeyword(QStringLiteral("DST-PORT")), RuleAction::DST_PORT);
    EXPECT_TRUE(RuleActionExt::hasParams(RuleAction::RULE_SET));
    EXPECT_FALSE(RuleActionExt::hasParams(RuleAction::DOMAIN));
    const auto &added = RuleActionExt::addedRuleActions();
    // Fewer than the 33 declared actions are offered for adding: 30 are, and MATCH is among those
    // left out.
    EXPECT_EQ(added.size(), 30u);
    EXPECT_EQ(added.front(), RuleAction::DOMAIN);
    EXPECT_EQ(std::count(added.begin(), added.end(), RuleAction::MATCH), 0);
}

TEST(Enumerations, dashboardWidgetIsFoundByItsOwnInfoObjectOnly)
{
    const auto &info = DashboardWidgetExt::info(DashboardWidget::trafficUsage);
    EXPECT_EQ(DashboardWidgetExt::getDashboardWidget(&info), DashboardWidget::trafficUsage);
    // The copy has equal contents but another address and is not found, so callers must pass the
    // object that info returned by reference, not a copy of it.
    const DashboardWidgetInfo copy = info;
    EXPECT_EQ(DashboardWidgetExt::getDashboardWidget(&copy), std::nullopt);
}
