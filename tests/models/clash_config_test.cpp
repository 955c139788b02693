// The engine configuration patch, its nested TUN, DNS and geo data sections,
// proxy groups and rule lines.
#include "models/clash_config.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using models::ClashConfig;
using models::Json;

namespace {

// Lists the keys in iteration order. The order expected below is not alphabetical, so the
// comparison holds only while Json keeps keys in the order they were inserted.
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

TEST(ClashConfigJson, EmptyObjectReadsAsDefaultAndWritesEveryKeyInOrder)
{
    // An empty object stands for a configuration with no key given, and the result must match the
    // default in both equality and hash. Writing it out then yields all 22 keys, so a new field
    // has to be added to the list below at its place.
    const ClashConfig config = ClashConfig::fromJson(Json::object());
    EXPECT_EQ(config, ClashConfig());
    EXPECT_EQ(config.hash(), ClashConfig().hash());
    const Json json = config.toJson();
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"mixed-port",
                                                      "socks-port",
                                                      "port",
                                                      "redir-port",
                                                      "tproxy-port",
                                                      "mode",
                                                      "allow-lan",
                                                      "log-level",
                                                      "ipv6",
                                                      "find-process-mode",
                                                      "keep-alive-interval",
                                                      "unified-delay",
                                                      "tcp-concurrent",
                                                      "tun",
                                                      "dns",
                                                      "geox-url",
                                                      "geodata-loader",
                                                      "proxy-groups",
                                                      "rule",
                                                      "global-ua",
                                                      "external-controller",
                                                      "hosts"}));
    // An unset value is written as null instead of leaving its key out.
    EXPECT_TRUE(json["global-ua"].is_null());
    EXPECT_EQ(json["external-controller"], "");
    EXPECT_EQ(json["dns"]["enhanced-mode"], "fake-ip");
    EXPECT_EQ(ClashConfig::fromJson(json), config);
}

TEST(ClashConfigJson, EnumerationTextsAndTheirFallbacks)
{
    // A find-process-mode of "strict" does not fail the read but becomes always. The external
    // controller is less lenient: an address other than the known one throws.
    EXPECT_EQ(ClashConfig::fromJson(Json::parse(R"({"find-process-mode": "strict"})")).findProcessMode(),
              FindProcessMode::always);
    EXPECT_EQ(ClashConfig::fromJson(Json::parse(R"({"find-process-mode": "off"})")).findProcessMode(),
              FindProcessMode::off);
    const ClashConfig open = ClashConfig::fromJson(Json::parse(R"({"external-controller": "127.0.0.1:9090"})"));
    EXPECT_EQ(open.externalController(), ExternalControllerStatus::open);
    // The controller state is written as the address itself, not as the name of the enumeration
    // member.
    EXPECT_EQ(open.toJson()["external-controller"], "127.0.0.1:9090");
    EXPECT_THROW((void)ClashConfig::fromJson(Json::parse(R"({"external-controller": "0.0.0.0:9090"})")),
                 models::JsonReadError);
}

TEST(ClashConfigJson, DamagedSectionsFallBackAloneWhileOtherKindsFailTheRead)
{
    struct Case
    {
        const char *name;
        const char *json;
    };
    // Each input damages one section by a single bad value and keeps mixed-port at 1, which shows
    // that the rest of the configuration is still read. The second case uses the member name
    // fakeIp where the text form is fake-ip.
    const Case cases[] = {
        {"unknown tun stack", R"({"mixed-port": 1, "tun": {"enable": true, "stack": "lwip"}})"},
        {"dns mode by member name", R"({"mixed-port": 1, "dns": {"enhanced-mode": "fakeIp", "nameserver": ["x"]}})"},
        {"fallback filter with a text bool", R"({"mixed-port": 1, "dns": {"fallback-filter": {"geoip": "yes"}}})"},
        {"geox with a number", R"({"mixed-port": 1, "geox-url": {"mmdb": 5}})"},
    };
    // Each case compares the three sections with their defaults: one because it was damaged, the
    // other two because the input does not mention them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClashConfig config = ClashConfig::fromJson(Json::parse(c.json));
        EXPECT_EQ(config.mixedPort(), 1);
        // Every case's damaged section reads as its default; the input's other
        // values in that section ("enable", "nameserver") are dropped with it.
        EXPECT_EQ(config.tun(), models::Tun());
        EXPECT_EQ(config.dns(), models::Dns());
        EXPECT_EQ(config.geoXUrl(), models::GeoXUrl());
    }
    // A section of the wrong kind, here a text or a list in place of an object, is not replaced by
    // a default but fails the whole read.
    EXPECT_THROW((void)ClashConfig::fromJson(Json::parse(R"({"tun": "on"})")), models::JsonReadError);
    EXPECT_THROW((void)ClashConfig::fromJson(Json::parse(R"({"dns": []})")), models::JsonReadError);
}

TEST(NestedSections, ReadWhatIsThereAndDefaultTheRest)
{
    const models::Tun tun = models::Tun::safeFormJson(Json::parse(R"({"enable": true})"));
    EXPECT_EQ(tun, models::Tun({.enable = true}));
    // A null value counts as a missing section and gives the default.
    EXPECT_EQ(models::Tun::safeFormJson(Json()), models::Tun());

    // An empty policy is kept as a choice of its own, while null counts as not given and brings
    // back the default policy with its three entries.
    const models::Dns emptyPolicy = models::Dns::safeDnsFromJson(Json::parse(R"({"nameserver-policy": {}})"));
    EXPECT_TRUE(emptyPolicy.nameserverPolicy().empty());
    EXPECT_EQ(models::Dns::safeDnsFromJson(Json::parse(R"({"nameserver-policy": null})")).nameserverPolicy().size(),
              3u);

    const models::GeoXUrl geo = models::GeoXUrl::safeFormJson(Json::parse(R"({"mmdb": "http://mirror/geo.metadb"})"));
    EXPECT_EQ(geo.mmdb(), u"http://mirror/geo.metadb"_s);
    EXPECT_EQ(geo.asn(), models::GeoXUrl().asn());

    // The two maps hold the same pairs inserted in a different order. They compare equal, so their
    // hashes must agree as well; a hash that depended on insertion order would break lookups in
    // hashed containers.
    const models::Dns a({.nameserverPolicy = {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}});
    const models::Dns b({.nameserverPolicy = {{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(ClashConfigCopy, ChangesOnlyTheNamedFieldAndSharesCollections)
{
    const ClashConfig config({.rule = {u"DOMAIN,a,DIRECT"_s}});
    const ClashConfig changed = config.copyWith({.tun = models::Tun({.enable = true})});
    EXPECT_TRUE(changed.tun().enable());
    // Putting the old section back gives an equal configuration, which proves that the copy
    // changed nothing else.
    EXPECT_EQ(changed.copyWith({.tun = config.tun()}), config);
    // The copy refers to the same list storage instead of duplicating the rules.
    EXPECT_TRUE(changed.rule().sharesStorageWith(config.rule()));
    // copyWithTun is a shorthand: it patches the present section and leaves its other fields
    // alone, where copyWith takes a complete replacement.
    EXPECT_EQ(config.copyWithTun({.enable = true}), config.copyWith({.tun = config.tun().copyWith({.enable = true})}));
    EXPECT_EQ(config.copyWith(), config);
}

TEST(TunSettings, TheEngineAlwaysRoutesAutomatically)
{
    const models::Tun tun({.autoRoute = false, .routeAddress = {u"10.0.0.0/8"_s, u"fd00::/8"_s}});
    // Runs over the enumeration's values instead of naming modes. For each one the false autoRoute
    // becomes true and both route addresses are dropped, while other settings such as the DNS
    // hijack list pass through.
    for (RouteMode mode : enumValues<RouteMode>()) {
        const models::Tun real = tun.getRealTun(mode);
        EXPECT_TRUE(real.autoRoute());
        EXPECT_TRUE(real.routeAddress().empty());
        EXPECT_EQ(real.dnsHijack(), tun.dnsHijack());
    }
}

TEST(ProxyGroups, UseTheEngineGroupWordsInBothDirections)
{
    const auto group = models::ProxyGroup::fromJson(Json::parse(R"({"name": "auto", "type": "select",
        "interval": 300.7, "expected-status": [200, "204"], "expected-filter": "HK"})"));
    EXPECT_EQ(group.type(), GroupType::Selector);
    // The fraction is cut off, not rounded: 300.7 becomes 300.
    EXPECT_EQ(group.interval(), 300);
    EXPECT_EQ(group.excludeFilter(), u"HK"_s);
    const Json written = group.toJson();
    EXPECT_EQ(written["type"], "select");
    // Fields without a value are written as null, so the object has its 15 keys however few were
    // given in the input.
    EXPECT_TRUE(written["proxies"].is_null());
    EXPECT_EQ(written.size(), 15u);
    EXPECT_EQ(models::ProxyGroup::fromJson(written), group);

    // The type must be the engine's word: "select" is accepted above, but the member name
    // "Selector" is not. Name and type are both required.
    for (const char *bad : {R"({"name": "a", "type": "Selector"})", R"({"name": "a"})", R"({"type": "select"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)models::ProxyGroup::fromJson(Json::parse(bad)), models::JsonReadError);
    }
    // Unlike a damaged section, a bad element in the group list is neither skipped nor replaced:
    // the number 3 fails the whole read.
    EXPECT_THROW((void)ClashConfig::fromJson(Json::parse(R"({"proxy-groups": [{"name": "a", "type": "relay"}, 3]})")),
                 models::JsonReadError);
}

TEST(ParsedRules, TakeLinesApartAndFormatThemBack)
{
    struct Case
    {
        QString line;
        RuleAction action;
        // No value and an empty text differ here: RULE-SET has no content because its second part
        // names a provider, while MATCH has content that is empty.
        std::optional<QString> content;
        std::optional<QString> provider;
        std::optional<QString> target;
        std::optional<QString> subRule;
        bool noResolve;
        bool src;
        // The normal form, which may differ from the line that was read.
        QString formatted;
    };
    // The rows cover the parser's choices. MATCH may leave out its content and gets the empty
    // place back when written. SUB-RULE fills subRule instead of the target. An unknown action
    // such as FOO becomes DOMAIN. Flags are recognized before the target too and are written at
    // the end, src ahead of no-resolve; GEOSITE reads no-resolve but does not write it. Commas
    // inside parentheses do not split the content, and a flag counts only as a whole part, so
    // no-resolver is an ordinary target.
    const Case cases[] = {
        {u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s,
         RuleAction::IP_CIDR,
         u"10.0.0.0/8"_s,
         {},
         u"DIRECT"_s,
         {},
         true,
         false,
         u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s},
        {u"MATCH,DIRECT"_s, RuleAction::MATCH, u""_s, {}, u"DIRECT"_s, {}, false, false, u"MATCH,,DIRECT"_s},
        {u"MATCH,,DIRECT"_s, RuleAction::MATCH, u""_s, {}, u"DIRECT"_s, {}, false, false, u"MATCH,,DIRECT"_s},
        {u"RULE-SET,private,DIRECT,src"_s,
         RuleAction::RULE_SET,
         {},
         u"private"_s,
         u"DIRECT"_s,
         {},
         false,
         true,
         u"RULE-SET,private,DIRECT,src"_s},
        {u"SUB-RULE,(NETWORK,tcp),sub1"_s,
         RuleAction::SUB_RULE,
         u"(NETWORK,tcp)"_s,
         {},
         {},
         u"sub1"_s,
         false,
         false,
         u"SUB-RULE,(NETWORK,tcp),sub1"_s},
        {u"GEOSITE,cn,DIRECT,no-resolve"_s,
         RuleAction::GEOSITE,
         u"cn"_s,
         {},
         u"DIRECT"_s,
         {},
         true,
         false,
         u"GEOSITE,cn,DIRECT"_s},
        {u"FOO,x,DIRECT"_s, RuleAction::DOMAIN, u"x"_s, {}, u"DIRECT"_s, {}, false, false, u"DOMAIN,x,DIRECT"_s},
        {u"IP-CIDR,10.0.0.0/8,no-resolve,DIRECT"_s,
         RuleAction::IP_CIDR,
         u"10.0.0.0/8"_s,
         {},
         u"DIRECT"_s,
         {},
         true,
         false,
         u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s},
        {u"AND,((NETWORK,udp),(DST-PORT,443)),REJECT"_s,
         RuleAction::AND,
         u"((NETWORK,udp),(DST-PORT,443))"_s,
         {},
         u"REJECT"_s,
         {},
         false,
         false,
         u"AND,((NETWORK,udp),(DST-PORT,443)),REJECT"_s},
        {u"DOMAIN-KEYWORD,srcery,no-resolver"_s,
         RuleAction::DOMAIN_KEYWORD,
         u"srcery"_s,
         {},
         u"no-resolver"_s,
         {},
         false,
         false,
         u"DOMAIN-KEYWORD,srcery,no-resolver"_s},
        {u"IP-CIDR,1.0.0.0/8,DIRECT,src,no-resolve"_s,
         RuleAction::IP_CIDR,
         u"1.0.0.0/8"_s,
         {},
         u"DIRECT"_s,
         {},
         true,
         true,
         u"IP-CIDR,1.0.0.0/8,DIRECT,src,no-resolve"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const models::ParsedRule rule = models::ParsedRule::parseString(c.line);
        EXPECT_EQ(rule.ruleAction(), c.action);
        EXPECT_EQ(rule.content(), c.content);
        EXPECT_EQ(rule.ruleProvider(), c.provider);
        EXPECT_EQ(rule.ruleTarget(), c.target);
        EXPECT_EQ(rule.subRule(), c.subRule);
        EXPECT_EQ(rule.noResolve(), c.noResolve);
        EXPECT_EQ(rule.src(), c.src);
        EXPECT_EQ(rule.value(), c.formatted);
        // Formatting is stable: reading the normal form and writing it again changes nothing.
        EXPECT_EQ(models::ParsedRule::parseString(rule.value()).value(), c.formatted);
    }
    // Flags do not count as parts of the rule. Without them "src,no-resolve" has nothing left and
    // "MATCH,src" has an action but no target, so both are refused like a line that is too short.
    for (const QString &bad : {u""_s, u"DOMAIN"_s, u"src,no-resolve"_s, u"MATCH,src"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW((void)models::ParsedRule::parseString(bad), models::RuleFormatError);
    }
}

TEST(Rules, UpdateWithReplacesInPlaceOrPutsNewRulesFirst)
{
    const models::ImmutableList<models::Rule> rules{models::Rule(u"1"_s, u"MATCH,DIRECT"_s),
                                                    models::Rule(u"2"_s, u"DOMAIN,a,REJECT"_s)};
    // The id decides. Id 2 exists, so its rule is replaced at index 1 and the size stays 2; id 3
    // is unknown, so its rule goes to index 0, ahead of the others.
    const auto replaced = models::RulesExt::updateWith(rules, models::Rule(u"2"_s, u"DOMAIN,b,REJECT"_s));
    EXPECT_EQ(replaced[1].value(), u"DOMAIN,b,REJECT"_s);
    EXPECT_EQ(replaced.size(), 2u);
    const auto added = models::RulesExt::updateWith(rules, models::Rule(u"3"_s, u"DOMAIN,c,DIRECT"_s));
    EXPECT_EQ(added[0].id(), u"3"_s);
    EXPECT_EQ(rules[1].value(), u"DOMAIN,a,REJECT"_s); // the given list is unchanged

    const models::Rule fresh = models::Rule::value(u"MATCH,DIRECT"_s);
    // The generated id has the text form of a version 4 UUID: 36 characters with hyphens. Index 14
    // comes after 8 digits, a hyphen, 4 digits and a hyphen, and holds the version digit.
    EXPECT_EQ(fresh.id().size(), 36);
    EXPECT_EQ(fresh.id()[14], u'4');
    EXPECT_EQ(fresh.toString(), u"Rule(id: "_s + fresh.id() + u", value: MATCH,DIRECT)"_s);
}

} // namespace
