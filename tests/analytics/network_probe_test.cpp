// The network probe: the DNS query and the reply check, public IPv6
// addresses, the location normaliser and its text rule, and the probe
// against a scripted host on virtual time.
#include <QtCore/QTimeZone>

#include "analytics/operations_ipv6_dns.h"
#include "analytics/operations_macos_probe.h"
#include "analytics/operations_network.h"
#include "analytics_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using analytics::Json;
using analytics::OperationsGeoNormalizer;
using common::MethodResult;

namespace {

// Pins the whole query: identifier, flags with recursion desired, one question and three empty
// counts make 12 bytes, then come the name, type A and class IN.
TEST(OperationsDnsQuery, exactBytes)
{
    // The name is length-prefixed labels with a closing zero: 1 + 9 + 1 + 7 + 1 = 19 bytes. The
    // length is passed because a plain C string would lose that zero, and the literal is split
    // after \x07 because the escape would otherwise take in the "e" of "example".
    const QByteArray expected = QByteArray::fromHex("beef"
                                                    "0100"
                                                    "0001"
                                                    "0000"
                                                    "0000"
                                                    "0000")
                                + QByteArray("\x09qel-probe\x07"
                                             "example\x00",
                                             19)
                                + QByteArray::fromHex("0001"
                                                      "0001");
    EXPECT_EQ(analytics::buildDnsQuery(0xBEEF), expected);
}

// A reply to `query` with one A answer named by the pointer to the question.
QByteArray replyTo(const QByteArray &query)
{
    QByteArray reply = query;
    // Bytes 2 and 3 become a response with recursion desired and available and response code 0;
    // byte 7 is the low byte of the answer count.
    reply[2] = char(0x81);
    reply[3] = char(0x80);
    reply[7] = char(0x01);
    // The pointer c00c means offset 12, just after the header, where the question's name starts.
    // Type A, class IN, a lifetime of 60 s, data length 4 and the address follow, so the answer
    // adds 16 bytes.
    reply += QByteArray::fromHex("c00c"
                                 "0001"
                                 "0001"
                                 "0000003c"
                                 "0004"
                                 "5db8d822");
    return reply;
}

TEST(OperationsDnsReply, checkTable)
{
    const QByteArray query = analytics::buildDnsQuery(0x1234);
    const QByteArray good = replyTo(query);
    // Copies the good reply and changes one byte, so a refused case can be blamed on that byte
    // alone.
    const auto changed = [&](qsizetype index, char value) {
        QByteArray reply = good;
        reply[index] = value;
        return reply;
    };
    // Repeats the question's name in place of the pointer. The name starts at byte 12 and is
    // followed by 4 bytes of type and class, hence size - 16: 19 bytes of a 35-byte query.
    QByteArray labelled = good.left(query.size()) + query.mid(12, query.size() - 16)
                          + QByteArray::fromHex("0001"
                                                "0001"
                                                "0000003c"
                                                "0004"
                                                "5db8d822");
    QByteArray otherType = good;
    // Past the question, bytes 0 and 1 are the pointer and 2 and 3 the type, so this turns type 1
    // (A) into 28 (AAAA).
    otherType[query.size() + 3] = char(0x1C);
    struct Case
    {
        const char *name;
        QByteArray reply;
        bool accepted;
    };
    // In byte 2, 0x85 adds the authoritative bit, 0x83 the truncation bit, and 0x01 lacks the
    // response bit. Byte 14 is the second letter of the first label. Pointer 0x0D leads one byte
    // into the name. Offset 11 after the question is the low byte of the data length: 5 claims
    // more than the 4 bytes left, and cutting there splits the length field itself.
    const Case cases[] = {
        {"a good reply", good, true},
        {"an answer of another type", otherType, true},
        {"the name written as labels", labelled, true},
        {"authoritative bit ignored", changed(2, char(0x85)), true},
        {"truncated", changed(2, char(0x83)), false},
        {"not a response", changed(2, char(0x01)), false},
        {"response code 2", changed(3, char(0x82)), false},
        {"two questions", changed(5, char(0x02)), false},
        {"no answer", changed(7, char(0x00)), false},
        {"another identifier", changed(1, char(0x35)), false},
        {"a changed question", changed(14, 'x'), false},
        {"another pointer", changed(query.size() + 1, char(0x0D)), false},
        {"data longer than the reply", changed(query.size() + 11, char(0x05)), false},
        {"too short", good.left(query.size() + 11), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(analytics::isAcceptedDnsReply(query, c.reply), c.accepted) << c.name;
    }
}

TEST(OperationsPublicIpv6, table)
{
    // Several pairs straddle the edge of a range: 2001:1ff::1 is refused and 2001:200::1 accepted,
    // 3ffd:ffff::1 is accepted and 3ffe::1 refused, and 4000::1 lies just past 2000::/3. An IPv4
    // address is refused as well.
    const std::pair<const char *, bool> cases[] = {
        {"2400:cb00::1", true}, {"2606:4700::1111", true},
        {"3ffd:ffff::1", true}, {"2001:db8::1", false},
        {"3fff::1", false},     {"3fff:0fff::1", false},
        {"3ffe::1", false},     {"2001::1", false},
        {"2001:1ff::1", false}, {"2001:200::1", true},
        {"2002::1", false},     {"fe80::1", false},
        {"fd00::1", false},     {"::1", false},
        {"10.1.2.3", false},    {"4000::1", false},
    };
    for (const auto &[address, isPublic] : cases) {
        EXPECT_EQ(analytics::isOperationsPublicIpv6(QHostAddress(QString::fromLatin1(address))), isPublic) << address;
    }
}

TEST(OperationsGeoText, rule)
{
    // Runs of spaces shrink to one and the ends are trimmed, but a tab or control character
    // refuses the whole text, as do "@", "/", ":" and an embedded IPv4 address. Text that is empty
    // after trimming, and values that are not strings, give nothing. The limit is 80 characters.
    const std::pair<Json, std::optional<QString>> cases[] = {
        {Json("  China   Telecom "), u"China Telecom"_s},
        {Json("China\tTelecom"), std::nullopt},
        {Json("a@b"), std::nullopt},
        {Json("AS/1"), std::nullopt},
        {Json("host:1"), std::nullopt},
        {Json("via 10.1.2.3 net"), std::nullopt},
        {Json("bad\u0001"), std::nullopt},
        {Json(std::string(80, 'x')), QString(80, u'x')},
        {Json(std::string(81, 'x')), std::nullopt},
        {Json("   "), std::nullopt},
        {Json(5), std::nullopt},
        {Json(nullptr), std::nullopt},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(OperationsGeoNormalizer::text(value), text) << value.dump();
    }
    // The last character takes two bytes in UTF-8 but counts as one, which makes 81 and goes over
    // the limit.
    EXPECT_EQ(OperationsGeoNormalizer::text(Json(std::string(80, 'a') + "\xC3\xA9")), std::nullopt);
    // A character outside the basic plane is kept whole: 40 letters plus a surrogate pair are 42
    // UTF-16 units. A refusal would show up here as size 0.
    EXPECT_EQ(OperationsGeoNormalizer::text(Json(std::string(40, 'a') + "\xF0\x9F\x98\x80")).value_or(QString()).size(),
              42);
}

TEST(OperationsGeoNormalizerTest, table)
{
    struct Case
    {
        const char *name;
        const char *json;
        std::optional<QString> country;
        std::optional<QString> province;
        std::optional<QString> city;
        QString category;
    };
    // A usable country decides whether there is a result at all. Province, city and category are
    // filled for CN only: the JP row has a city and a listed AS number and still gets neither. An
    // AS number inside "connection" beats the top-level one, so 9808 gives "mobile" despite the 1
    // outside. An unlisted number gives "other" when a name is present, and "unknown" applies when
    // neither is known.
    const Case cases[] = {
        {"text AS number", R"({"country_code":"cn","region_code":"CN-GD","city":"Shenzhen","isp":"x","asn":"AS4134"})",
         u"CN"_s, u"GD"_s, u"Shenzhen"_s, u"telecom"_s},
        {"lower-case as", R"({"country_code":"CN","region":"Guangdong Province","asn":"as4134"})", u"CN"_s, u"GD"_s,
         std::nullopt, u"telecom"_s},
        {"numeric AS in the connection",
         R"({"country_code":"CN","isp":"top","asn":1,"connection":{"isp":"m","asn":9808}})", u"CN"_s, std::nullopt,
         std::nullopt, u"mobile"_s},
        {"unknown AS with a name", R"({"country_code":"CN","isp":"Cloud","asn":13335})", u"CN"_s, std::nullopt,
         std::nullopt, u"other"_s},
        {"nothing known", R"({"country_code":"CN","asn":null})", u"CN"_s, std::nullopt, std::nullopt, u"unknown"_s},
        {"inner mongolia", R"({"country_code":"CN","region":"Inner Mongolia Autonomous Region","city":"Hohhot"})",
         u"CN"_s, u"NM"_s, u"Hohhot"_s, u"unknown"_s},
        {"tibet", R"({"country_code":"CN","region":"Tibet"})", u"CN"_s, u"XZ"_s, std::nullopt, u"unknown"_s},
        {"xizang", R"({"country_code":"CN","region":"Xizang"})", u"CN"_s, u"XZ"_s, std::nullopt, u"unknown"_s},
        {"region code wins over region", R"({"country_code":"CN","region_code":"SH","region":"Beijing"})", u"CN"_s,
         u"SH"_s, std::nullopt, u"unknown"_s},
        {"a region missing from the table drops the city",
         R"({"country_code":"CN","region":"Atlantis","city":"Somewhere"})", u"CN"_s, std::nullopt, std::nullopt,
         u"unknown"_s},
        {"japan", R"({"country_code":"JP","region_code":"13","city":"Tokyo","isp":"NTT","asn":4134})", u"JP"_s,
         std::nullopt, std::nullopt, u"unknown"_s},
        {"hong kong is a country", R"({"country_code":"HK","region":"Hong Kong"})", u"HK"_s, std::nullopt, std::nullopt,
         u"unknown"_s},
        {"unassigned country", R"({"country_code":"XX"})", std::nullopt, std::nullopt, std::nullopt, {}},
        {"no country", R"({"city":"x"})", std::nullopt, std::nullopt, std::nullopt, {}},
        {"failed lookup", R"({"success":false,"country_code":"CN"})", std::nullopt, std::nullopt, std::nullopt, {}},
        {"error flag", R"({"error":true,"country_code":"CN"})", std::nullopt, std::nullopt, std::nullopt, {}},
    };
    // 2026-01-01T00:00:00Z, a fixed time so that the result does not depend on the clock.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    for (const Case &c : cases) {
        const auto geo = OperationsGeoNormalizer::parse(Json::parse(c.json), analytics::GeoProvider::instance(), time);
        // ASSERT, since the lines below dereference both optionals. Rows without a country stop at
        // the continue, so their empty category is not compared.
        ASSERT_EQ(geo.has_value(), c.country.has_value()) << c.name;
        if (!geo) {
            continue;
        }
        EXPECT_EQ(geo->country, *c.country) << c.name;
        EXPECT_EQ(geo->province, c.province) << c.name;
        EXPECT_EQ(geo->city, c.city) << c.name;
        EXPECT_EQ(geo->ispCategory, c.category) << c.name;
        EXPECT_EQ(geo->source, analytics::GeoProvider::instance().name) << c.name;
    }
    const auto address = OperationsGeoNormalizer::parse(
        Json::parse(R"({"country_code":"CN","isp":"10.1.2.3","asn":4837})"), analytics::GeoProvider::instance(), time);
    // The name is dropped because it holds an address, while the category still comes from the AS
    // number.
    EXPECT_EQ(address->ispName, std::nullopt);
    EXPECT_EQ(address->ispCategory, u"unicom");
}

// The probe against a host that answers one network with a location and a
// working IPv6 path.
class NetworkProbeTest : public analytics_testing::AnalyticsTest
{
protected:
    NetworkProbeTest() : host(messenger)
    {
        // The lambdas read identity and geoReply at call time, so a test changes the next answer
        // by assigning the member. Both are initialised after host but before this body runs.
        host.answers[u"networkIdentity"_s] = [this](const QVariant &) { return MethodResult::success(identity); };
        host.answers[u"queryGeo"_s] = [this](const QVariant &) { return MethodResult::success(geoReply); };
        host.answers[u"eligibleAddress"_s] = [](const QVariant &) { return MethodResult::success(u"2400:cb00::7"_s); };
        host.answers[u"queryDns"_s] = [this](const QVariant &arguments) {
            const QVariantMap map = arguments.toMap();
            dnsServers << map.value(u"server"_s).toString();
            // Builds the reply from the packet received, so the identifier and question match
            // whatever the probe sent.
            return MethodResult::success(replyTo(map.value(u"packet"_s).toByteArray()));
        };
    }

    analytics::OperationsObservation observe()
    {
        const auto outcome = run(probe.observe());
        // A task that ended with an error gives a default observation, which the callers' checks
        // on status or location then have to catch.
        return outcome.value.value_or(analytics::OperationsObservation{});
    }

    analytics_testing::ScriptedHost host;
    analytics::OperationsNativeNetworkProbe probe;
    QString identity = u"net-1"_s;
    QByteArray geoReply = R"({"success":true,"country_code":"CN","region":"Beijing","city":"Beijing","asn":4808})";
    QStringList dnsServers;
};

TEST_F(NetworkProbeTest, observesAndCachesOneNetwork)
{
    const auto first = observe();
    EXPECT_TRUE(probe.directPathVerified());
    EXPECT_EQ(first.status, u"available");
    EXPECT_EQ(first.reason, u"none");
    ASSERT_TRUE(first.geo);
    EXPECT_EQ(first.geo->province, u"BJ");
    // The first resolver's answer was accepted, so no other resolver is asked.
    EXPECT_EQ(dnsServers.size(), 1);
    EXPECT_EQ(dnsServers.first(), analytics::resolverAddresses[0]);
    // Lookups have to name the network they are meant for; the identity call is exempt because it
    // is what supplies that name.
    for (const auto &call : host.calls) {
        if (call.method != u"networkIdentity") {
            EXPECT_EQ(call.arguments.toMap().value(u"networkIdentity"_s), identity);
        }
    }
    const qsizetype calls = host.calls.size();
    observe();
    // Time has not moved, so the second observation adds just two calls. A full round would need
    // at least an identity, a location, an address and a DNS call.
    EXPECT_EQ(host.calls.size(), calls + 2);
    EXPECT_TRUE(run(probe.revalidate()).value.value_or(false));
}

TEST_F(NetworkProbeTest, anIdentityThatChangesDuringTheLookupsGivesUnknown)
{
    // The network changes in the middle of the observation, while the location is being answered.
    // The answer itself is good, yet it must be thrown away because it may belong to the other
    // network.
    host.answers[u"queryGeo"_s] = [this](const QVariant &) {
        identity = u"net-2"_s;
        return MethodResult::success(geoReply);
    };
    const auto observation = observe();
    EXPECT_EQ(observation.status, u"unknown");
    EXPECT_EQ(observation.reason, u"direct_path_unverified");
    EXPECT_FALSE(observation.geo);
    EXPECT_FALSE(probe.directPathVerified());
    // The fallback is true, so a task that gives no value fails the check instead of passing it.
    EXPECT_FALSE(run(probe.revalidate()).value.value_or(true));
}

TEST_F(NetworkProbeTest, withoutAHostEverythingIsUnknown)
{
    // Takes the scripted host off the channel again, leaving it as if nobody had registered there.
    messenger.setHandler(analytics::probeChannel, {});
    const auto observation = observe();
    EXPECT_EQ(observation.status, u"unknown");
    EXPECT_EQ(observation.reason, u"direct_path_unverified");
    EXPECT_FALSE(probe.directPathVerified());
}

TEST_F(NetworkProbeTest, geoReplySizeAndSixFailures)
{
    // An address from the documentation range is not public, so the IPv6 part ends with
    // "probe_failed" before a DNS query goes out. The location is judged on its own and still
    // arrives.
    host.answers[u"eligibleAddress"_s] = [](const QVariant &) { return MethodResult::success(u"2001:db8::1"_s); };
    QByteArray padded = geoReply;
    // Trailing spaces are legal JSON, so only the size changes: 65536 bytes is the largest reply
    // accepted, and the byte appended further down makes it too large.
    padded.append(QByteArray(65536 - padded.size(), ' '));
    geoReply = padded;
    auto observation = observe();
    EXPECT_TRUE(observation.geo);
    EXPECT_EQ(observation.reason, u"probe_failed");
    EXPECT_EQ(host.callsOf(u"queryDns"_s), 0);

    // Drops the location held from the good reply, which could otherwise keep answering in the
    // loop.
    probe.invalidate();
    geoReply.append(' ');
    for (int attempt = 0; attempt < 8; ++attempt) {
        observation = observe();
        EXPECT_FALSE(observation.geo);
        advance(300s);
    }
    // One query from the accepted reply plus six failures. Eight rounds ran, 300 s apart, so two
    // of them asked nothing.
    EXPECT_EQ(host.callsOf(u"queryGeo"_s), 1 + 6);
}

} // namespace
