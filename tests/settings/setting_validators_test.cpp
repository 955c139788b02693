// The checks of the settings pages as tables: ports, keep-alive, the test
// address, the DNS fields, rule lines and scripts. Messages are compared in
// English.
#include "views/settings/setting_validators.h"

#include <gtest/gtest.h>

#include "l10n/l10n.h"
#include "views/settings/settings_validator.h"

using namespace Qt::StringLiterals;
using namespace app::validators;

namespace {

// Loads the messages before each test, because the validators return translated texts and the
// expected strings hold for this one language.
class ValidatorTest : public ::testing::Test
{
protected:
    void SetUp() override { l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s)); }
};

// Checks one field at a time against its own text and the texts of the other four. An empty result
// means that the field is accepted.
TEST_F(ValidatorTest, portsAreNumbersInRangeAndApartFromEachOther)
{
    // Used as the label in every row, so a message names the Mixed Port even where another field
    // is the one checked.
    const QString mixed = u"Mixed Port"_s;
    const QString empty = u"Mixed Port cannot be empty"_s;
    const QString notNumber = u"Mixed Port must be a number"_s;
    const QString range = u"Mixed Port must be between 1024 and 49151"_s;
    const QString conflict = u"Please enter a different port"_s;
    // The bounds belong to the range: 1024 and 49151 pass, 1023 and 49152 fail. Zero is refused
    // for the mixed port but accepted for the optional ones, and several zeros do not conflict
    // with each other. A minus sign still makes a number, so "-1" is out of range, while "+8080"
    // is not a number at all.
    const struct
    {
        const char *name;
        PortField field;
        // The texts stand in the order mixed, port, socks, redir, tproxy. All five are needed
        // because a conflict depends on the other fields too.
        PortTexts texts;
        // With {} neither a DNS listener nor the controller holds a port, so 9090 is free. It
        // conflicts only once controllerOpen is set.
        PortContext context;
        QString expected;
    } rows[] = {
        {"lowest", PortField::mixedPort, {u"1024"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, {}},
        {"highest", PortField::mixedPort, {u"49151"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, {}},
        {"below", PortField::mixedPort, {u"1023"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, range},
        {"above", PortField::mixedPort, {u"49152"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, range},
        {"mixed zero", PortField::mixedPort, {u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, range},
        // Numbers beyond any port are out of range, not malformed.
        {"beyond ports", PortField::mixedPort, {u"99999"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, range},
        {"very long", PortField::mixedPort, {u"123456789012345678901"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, range},
        {"negative", PortField::mixedPort, {u"-1"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, range},
        {"optional zeros", PortField::socksPort, {u"7890"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, {}},
        {"blanks around", PortField::mixedPort, {u" 7890 "_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, {}},
        {"empty", PortField::mixedPort, {u"  "_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, empty},
        {"sign", PortField::mixedPort, {u"+8080"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, notNumber},
        {"letters", PortField::mixedPort, {u"78a0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, notNumber},
        // Numbers, not texts: "07890" is the port 7890.
        {"leading zero", PortField::mixedPort, {u"07890"_s, u"0"_s, u"7890"_s, u"0"_s, u"0"_s}, {}, conflict},
        {"hidden field", PortField::mixedPort, {u"7890"_s, u"0"_s, u"0"_s, u"0"_s, u" 7890"_s}, {}, conflict},
        {"each side", PortField::port, {u"7890"_s, u"7890"_s, u"0"_s, u"0"_s, u"0"_s}, {}, conflict},
        {"dns listen",
         PortField::mixedPort,
         {u"1053"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s},
         {.dnsListenPort = 1053},
         conflict},
        {"controller on",
         PortField::mixedPort,
         {u"9090"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s},
         {.controllerOpen = true},
         conflict},
        {"controller off", PortField::mixedPort, {u"9090"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, {}, {}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(portError(row.field, row.texts, row.context, mixed), row.expected) << row.name;
    }
    // A bad hidden field is a fault of its own, found on submit.
    EXPECT_EQ(portError(PortField::tproxyPort, {u"7890"_s, u"0"_s, u"0"_s, u"0"_s, u"x"_s}, {}, mixed), notNumber);

    // The port is what follows the last colon, so the colons inside "[::]" do not disturb the 53.
    EXPECT_EQ(listenPort(u"0.0.0.0:1053"_s), 1053);
    EXPECT_EQ(listenPort(u"[::]:53"_s), 53);
    // A text without a port gives no value rather than 0, so the two cases stay distinct.
    EXPECT_EQ(listenPort(u"nothing"_s), std::nullopt);
    // The controller cannot open over a port that holds 9090.
    EXPECT_EQ(controllerError({7890, 9090, 0, 0, 0}), conflict);
    // With no field at 9090 the controller may open; the zeros do not count as ports in use.
    EXPECT_EQ(controllerError({7890, 0, 0, 0, 0}), QString());
}

TEST_F(ValidatorTest, keepAliveIsAWholeNumberOfAtLeastOneSecond)
{
    // Three checks with a message each: empty, not a number, too small. "-5" does parse as a
    // number, so it gets the same message as "0". Blanks around the number are ignored.
    const struct
    {
        QString text;
        QString expected;
    } rows[] = {
        {u""_s, u"Interval cannot be empty"_s},
        {u"ten"_s, u"Interval must be a number"_s},
        {u"0"_s, u"Interval must be at least 1 second"_s},
        {u"-5"_s, u"Interval must be at least 1 second"_s},
        {u"30"_s, {}},
        {u" 30 "_s, {}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(keepAliveError(row.text), row.expected) << row.text.toStdString();
    }
    // Parsing ignores the same blanks as the check, so a text that passed keeps its number.
    EXPECT_EQ(parseKeepAlive(u" 30 "_s), 30);
}

TEST_F(ValidatorTest, theTestAddressSchemeIsCaseSensitive)
{
    EXPECT_EQ(testUrlError(u"ftp://probe.test/x"_s), QString());
    EXPECT_EQ(testUrlError(u"https://probe.test/generate_204"_s), QString());
    // Differs from an accepted form by its upper-case scheme alone. A host without a scheme, as in
    // the next case, gets the same message.
    EXPECT_EQ(testUrlError(u"HTTP://probe.test"_s), u"Test url must be a url"_s);
    EXPECT_EQ(testUrlError(u"probe.test"_s), u"Test url must be a url"_s);
    // An empty text has a message of its own and is not reported as a malformed address.
    EXPECT_EQ(testUrlError(u""_s), u"Test url cannot be empty"_s);
}

TEST_F(ValidatorTest, dnsEntriesTakeEveryFormTheEngineReads)
{
    const QString label = u"Nameserver"_s;
    const QString bad = u"Nameserver is not in a valid format"_s;
    const struct
    {
        QString text;
        QString expected;
    } resolvers[] = {
        {u"8.8.8.8"_s, {}},
        {u"8.8.8.8:53"_s, {}},
        {u"[2001:db8::1]:53"_s, {}},
        {u"2001:db8::1"_s, {}},
        {u"tls://1.1.1.1:853"_s, {}},
        {u"https://dns.example/dns-query#PROXY"_s, {}},
        {u"https://dns.example/dns-query"_s, {}},
        {u"quic://dns.example:853"_s, {}},
        {u"dhcp://en0"_s, {}},
        {u"system://"_s, {}},
        {u"rcode://success"_s, {}},
        {u"1.1.1"_s, bad},
        {u"https://"_s, bad},
        {u"a b"_s, bad},
        {u"gopher://dns.example"_s, bad},
        {u"system://host"_s, bad},
        {u"8.8.8.8:70000"_s, bad},
        {u""_s, u"Nameserver cannot be empty"_s},
    };
    for (const auto &row : resolvers) {
        // Prints the entry itself on failure, as these rows carry no name.
        EXPECT_EQ(resolverError(row.text, label), row.expected) << row.text.toStdString();
    }

    // Policy values split as the configuration writer splits them.
    EXPECT_EQ(policyValueError(u"1.1.1.1, https://dns.example/dns-query;8.8.8.8"_s, label), QString());
    EXPECT_EQ(policyValueError(u"1.1.1.1,1.1.1"_s, label), bad);

    const QString range = u"Fakeip range"_s;
    EXPECT_EQ(cidrError(u"198.18.0.1/16"_s, range), QString());
    EXPECT_EQ(cidrError(u"fc00::/18"_s, range), QString());
    // An IPv4 prefix ends at 32, so 33 is refused. In the next case the prefix is missing, and a
    // bare address is no range.
    EXPECT_EQ(cidrError(u"10.0.0.0/33"_s, range), u"Fakeip range is not in a valid format"_s);
    EXPECT_EQ(cidrError(u"10.0.0.0"_s, range), u"Fakeip range is not in a valid format"_s);

    EXPECT_EQ(geoipCodeError(u"CN"_s, label), QString());
    // Three letters are refused where the two of "CN" pass.
    EXPECT_EQ(geoipCodeError(u"CHN"_s, label), bad);
    EXPECT_EQ(domainPatternError(u"+.example.com"_s, label), QString());
    // The field takes a single pattern, so a comma does not separate two of them but makes the
    // text invalid. A blank inside the pattern does the same.
    EXPECT_EQ(domainPatternError(u"a.com,b.com"_s, label), bad);
    EXPECT_EQ(domainPatternError(u"a .com"_s, label), bad);
    EXPECT_EQ(hostsValueError(u"10.0.0.1"_s, label), QString());
    EXPECT_EQ(hostsValueError(u"::1"_s, label), QString());
    // In contrast to the two addresses above, a host name is not accepted as the value.
    EXPECT_EQ(hostsValueError(u"host.example"_s, label), bad);

    // The numbers of the port fields, in the same order as the texts of the port test. Only 7890
    // can conflict here, as the zeros are not ports in use.
    const std::array<qint64, portFieldCount> ports = {7890, 0, 0, 0, 0};
    const QString listen = u"Listen"_s;
    const QString listenBad = u"Listen is not in a valid format"_s;
    EXPECT_EQ(dnsListenError(u"0.0.0.0:1053"_s, ports, listen), QString());
    EXPECT_EQ(dnsListenError(u"[::]:53"_s, ports, listen), QString());
    EXPECT_EQ(dnsListenError(u":53"_s, ports, listen), QString());
    EXPECT_EQ(dnsListenError(u"0.0.0.0"_s, ports, listen), listenBad);
    // Zero is no valid port here, unlike in the optional port fields, where it is accepted.
    EXPECT_EQ(dnsListenError(u"0.0.0.0:0"_s, ports, listen), listenBad);
    // The host must be an address; even "localhost" is refused.
    EXPECT_EQ(dnsListenError(u"localhost:53"_s, ports, listen), listenBad);
    // The form is right, but 7890 is already the mixed port, so the message is about the conflict
    // and not the format.
    EXPECT_EQ(dnsListenError(u"0.0.0.0:7890"_s, ports, listen), u"Please enter a different port"_s);
}

TEST_F(ValidatorTest, aRuleFitsItsTypeAndReadsBackAsEntered)
{
    const QString contentBad = u"Content does not match the rule type"_s;
    // The parts of a rule are joined by commas, so a target "A,B" would read back as two parts,
    // and a content "src" could be taken for the flag of that name.
    const QString lineBad = u"This rule cannot be saved as entered: remove commas from the target, and the words src "
                            u"and no-resolve from the content"_s;
    // The content is judged by its type: DSCP ends at 63, IP_CIDR takes both address families
    // while IP_CIDR6 refuses IPv4, and an ASN is digits without the "AS". Commas are allowed
    // inside the brackets of AND as long as the brackets balance. A content that suits its type
    // can still fail because the finished line would not read back the same.
    const struct
    {
        const char *name;
        RuleAction action;
        QString content;
        QString target;
        QString expected;
    } rows[] = {
        {"domain", RuleAction::DOMAIN, u"example.com"_s, u"DIRECT"_s, {}},
        {"cidr", RuleAction::IP_CIDR, u"10.0.0.0/8"_s, u"DIRECT"_s, {}},
        {"cidr6 in cidr", RuleAction::IP_CIDR, u"fc00::/7"_s, u"DIRECT"_s, {}},
        {"bad cidr", RuleAction::IP_CIDR, u"10.0.0.0/40"_s, u"DIRECT"_s, contentBad},
        {"v4 in cidr6", RuleAction::IP_CIDR6, u"10.0.0.0/8"_s, u"DIRECT"_s, contentBad},
        {"port range", RuleAction::DST_PORT, u"8000-9000"_s, u"DIRECT"_s, {}},
        {"bad port", RuleAction::DST_PORT, u"70000"_s, u"DIRECT"_s, contentBad},
        {"asn", RuleAction::IP_ASN, u"13335"_s, u"DIRECT"_s, {}},
        {"bad asn", RuleAction::IP_ASN, u"AS13335"_s, u"DIRECT"_s, contentBad},
        {"dscp", RuleAction::DSCP, u"63"_s, u"DIRECT"_s, {}},
        {"bad dscp", RuleAction::DSCP, u"64"_s, u"DIRECT"_s, contentBad},
        {"network", RuleAction::NETWORK, u"udp"_s, u"DIRECT"_s, {}},
        {"bad network", RuleAction::NETWORK, u"icmp"_s, u"DIRECT"_s, contentBad},
        {"regex", RuleAction::DOMAIN_REGEX, u"^ad\\."_s, u"REJECT"_s, {}},
        {"bad regex", RuleAction::DOMAIN_REGEX, u"(ad"_s, u"REJECT"_s, contentBad},
        {"and with commas", RuleAction::AND, u"((DOMAIN,a.com),(NETWORK,udp))"_s, u"DIRECT"_s, {}},
        {"unbalanced", RuleAction::AND, u"((DOMAIN,a.com)"_s, u"DIRECT"_s, contentBad},
        {"typed target", RuleAction::DOMAIN, u"a.com"_s, u"My Group"_s, {}},
        {"comma in target", RuleAction::DOMAIN, u"a.com"_s, u"A,B"_s, lineBad},
        {"flag word content", RuleAction::DOMAIN_KEYWORD, u"src"_s, u"DIRECT"_s, lineBad},
        {"empty content", RuleAction::DOMAIN, u""_s, u"DIRECT"_s, u"Content cannot be empty"_s},
        {"empty target", RuleAction::DOMAIN, u"a.com"_s, u""_s, u"Rule target cannot be empty"_s},
    };
    for (const auto &row : rows) {
        // Both flags stay off for the table, so a refusal comes from the content or the target
        // alone.
        EXPECT_EQ(ruleLineError(row.action, row.content, row.target, false, false), row.expected) << row.name;
    }
    // The flags enter only the lines of the kinds that take them.
    EXPECT_EQ(ruleLineError(RuleAction::IP_CIDR, u"10.0.0.0/8"_s, u"DIRECT"_s, true, true), QString());
    EXPECT_EQ(ruleLineError(RuleAction::DOMAIN, u"a.com"_s, u"DIRECT"_s, true, true), QString());
}

TEST_F(ValidatorTest, aScriptIsParsedAndNeverRun)
{
    // The same text that the scripts page offers for a new script, so it has to pass as it stands.
    const QString templateText = u"const main = (config) => {\n  return config;\n}"_s;
    EXPECT_EQ(app::scriptSyntaxError(templateText), QString());
    // Nothing runs, so an endless loop at the top level passes at once.
    EXPECT_EQ(app::scriptSyntaxError(u"while (true) {}\nconst main = (config) => config;"_s), QString());

    const QString missingBrace = app::scriptSyntaxError(u"const main = (config) => {\n  return config;\n"_s);
    // Only the start is compared, which pins the line number and leaves the rest of the message
    // open.
    EXPECT_TRUE(missingBrace.startsWith(u"Syntax error on line 3"_s)) << missingBrace.toStdString();
    const QString badToken = app::scriptSyntaxError(u"const a = 1;\nconst b = ;\n"_s);
    EXPECT_TRUE(badToken.startsWith(u"Syntax error on line 2"_s)) << badToken.toStdString();
}

} // namespace
