// Runtime records of the core: groups, delays, connections, log lines and
// public address answers; shortcuts, scripts and the generic records.
#include "models/common.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "common/extensions.h"
#include "models/result.h"
#include "models/vm.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using models::Json;

namespace {

// Builds a group that is named G in each test, with nothing but its kind and the optional now
// value set. The lookup by name further down relies on that G.
models::Group group(GroupType type, std::optional<QString> now)
{
    return models::Group(type, u"G"_s, {.now = std::move(now)});
}

// Two orders of preference are checked. URLTest and Fallback take the group's own now value first
// and use the argument when now is empty or absent: now B with argument A gives B, now empty with
// argument A gives A. Selector works the other way round: argument A beats now B, and B comes back
// only for an empty argument. With neither value the result is an empty string, not an error.
TEST(Groups, SelectedNameFollowsTheEngineOnlyForComputedKinds)
{
    EXPECT_EQ(group(GroupType::URLTest, u"B"_s).getCurrentSelectedName(u"A"_s), u"B"_s);
    EXPECT_EQ(group(GroupType::URLTest, u""_s).getCurrentSelectedName(u"A"_s), u"A"_s);
    EXPECT_EQ(group(GroupType::Fallback, std::nullopt).getCurrentSelectedName(u"A"_s), u"A"_s);
    EXPECT_EQ(group(GroupType::Selector, u"B"_s).getCurrentSelectedName(u"A"_s), u"A"_s);
    EXPECT_EQ(group(GroupType::Selector, u"B"_s).getCurrentSelectedName(QString()), u"B"_s);
    EXPECT_EQ(group(GroupType::Relay, std::nullopt).getCurrentSelectedName(QString()), QString());
}

TEST(Groups, ReadTheCoreFormWithItsClassNames)
{
    // A name and a type are enough; the list of members and the icon fall back to empty values.
    const auto read = models::Group::fromJson(Json::parse(R"({"name": "G", "type": "URLTest"})"));
    EXPECT_TRUE(read.all().empty());
    EXPECT_EQ(read.icon(), QString());
    EXPECT_EQ(read.type(), GroupType::URLTest);
    // Name and type are both required, and the type must be spelled as the core writes it, so
    // url-test fails although URLTest is read. The last input is complete at its top level; its
    // failure comes from the member entry, which carries nothing but a name.
    for (const char *bad : {R"({"name": "G"})", R"({"type": "Selector"})", R"({"name": "G", "type": "url-test"})",
                            R"({"name": "G", "type": "Selector", "all": [{"name": "a"}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)models::Group::fromJson(Json::parse(bad)), models::JsonReadError);
    }
    const models::ImmutableList<models::Group> groups{group(GroupType::Selector, std::nullopt)};
    // A missing name gives an empty result that tests as false, so callers must check it before
    // use.
    EXPECT_TRUE(models::GroupsExt::getGroup(groups, u"G"_s));
    EXPECT_FALSE(models::GroupsExt::getGroup(groups, u"H"_s));
}

TEST(Delays, MeasuredComeFirstThenUntestedThenFailed)
{
    std::vector<qint64> delays{120, 0, -1, 35, -5, 0};
    // The sort needs a strict order, so two delays that compare as 0 must not count as smaller
    // than each other. This is why the result is tested with less than zero.
    std::sort(delays.begin(), delays.end(), [](qint64 a, qint64 b) {
        return models::DelayState({.delay = a}).compareTo(models::DelayState({.delay = b})) < 0;
    });
    // Positive delays rise from 35 to 120, the zeros follow, and the negative ones close the list,
    // again in rising order, with -5 before -1.
    EXPECT_EQ(delays, (std::vector<qint64>{35, 120, 0, 0, -5, -1}));
    // The group flag does not influence the order: equal delays compare as 0 even when it differs.
    EXPECT_EQ(models::DelayState({.delay = 5, .group = true}).compareTo(models::DelayState({.delay = 5})), 0);
}

TEST(TrafficFigures, FormatBothDirections)
{
    // The text divides by 1024, so 1536 bytes show as 1.5KB, while zero stays in plain bytes.
    const models::Traffic traffic({.up = 1536, .down = 0});
    EXPECT_EQ(traffic.speed(), 1536);
    EXPECT_EQ(traffic.speedText(), u"\u2191 1.5KB/s   \u2193 0B/s"_s);
    EXPECT_TRUE(traffic.trayTitle().contains(u"/s \n "_s));
    // Integers stay integers in the written form.
    EXPECT_EQ(traffic.toJson().dump(), R"({"up":1536,"down":0})");
    // A direction that is not given is written as the integer 0, and a fractional figure keeps its
    // fraction.
    EXPECT_EQ(models::Traffic({.up = 0.5}).toJson().dump(), R"({"up":0.5,"down":0})");
}

TEST(Connections, ReadTheCoreFormTruncatingNumbers)
{
    const auto info = models::TrackerInfo::fromJson(Json::parse(R"({"id": "c1", "upload": 10.7, "download": 3,
        "start": "2024-05-01T10:20:30.5+02:00", "metadata": {}, "chains": ["HK", "Proxy"], "rule": "MATCH",
        "rulePayload": "", "downloadSpeed": 99.9})"));
    // Fractions are cut off, not rounded: 10.7 becomes 10 and 99.9 becomes 99.
    EXPECT_EQ(info.upload(), 10);
    EXPECT_EQ(info.downloadSpeed(), 99);
    // A missing uploadSpeed stays absent, so it can be told from a measured zero. A missing uid,
    // in contrast, reads as 0.
    EXPECT_FALSE(info.uploadSpeed());
    EXPECT_EQ(info.metadata(), models::Metadata());
    EXPECT_EQ(info.metadata().uid(), 0);
    EXPECT_FALSE(info.metadata().dnsMode());
    // The offset is applied on reading: 10:20:30.5 at +02:00 is 08:20:30.5 in UTC, written with
    // six digits of fraction.
    EXPECT_EQ(info.start().toIso8601String(), u"2024-05-01T08:20:30.500000Z"_s);
    // An absent mode keeps its key in the written form, with null as the value.
    EXPECT_TRUE(info.toJson()["metadata"]["dnsMode"].is_null());

    EXPECT_EQ(models::Metadata::fromJson(Json::parse(R"({"dnsMode": "fake-ip"})")).dnsMode(), DnsMode::fakeIp);
    // Metadata may be an empty object, as above, but may not be left out. The second input has it
    // and fails on a start that is no date.
    EXPECT_THROW((void)models::TrackerInfo::fromJson(Json::parse(R"({"id": "c1", "start": "2024-05-01T10:20:30Z",
        "chains": [], "rule": "", "rulePayload": ""})")),
                 models::JsonReadError);
    EXPECT_THROW((void)models::TrackerInfo::fromJson(Json::parse(R"({"id": "c1", "start": "later", "metadata": {},
        "chains": [], "rule": "", "rulePayload": ""})")),
                 models::JsonReadError);
}

TEST(LogLines, AreStampedWithTheTimeOfReading)
{
    // The virtual clock starts at 2026-01-01T00:00:00Z; local time is UTC here.
    const QByteArray zone = qgetenv("TZ");
    // The stamp is in local time, so the zone is fixed before the first log line is made;
    // otherwise the expected text would depend on the machine.
    qputenv("TZ", "UTC");
    testing_support::ScopedVirtualTime time;
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, which gives the 01:02:03 expected below.
    time->advance(std::chrono::seconds(3723));
    const QString now = u"2026-01-01 01:02:03"_s;
    // The dateTime in the input is ignored in favour of the clock, so 1999 must not show up in the
    // result.
    const auto log = models::Log::fromJson(
        Json::parse(R"({"LogLevel": "warning", "Payload": "dial failed", "dateTime": "1999-01-01 00:00:00"})"));
    EXPECT_EQ(log.logLevel(), LogLevel::warning);
    EXPECT_EQ(log.payload(), u"dial failed"_s);
    EXPECT_EQ(log.dateTime(), now);
    EXPECT_EQ(log.dateTime().size(), 19);
    // Neither key is required: the level falls back to info and the payload to an empty text.
    const auto bare = models::Log::fromJson(Json::object());
    EXPECT_EQ(bare.logLevel(), LogLevel::info);
    EXPECT_EQ(bare.payload(), QString());
    // Both lines carry the same stamp because virtual time moves only when it is advanced.
    EXPECT_EQ(models::Log::app(u"hello"_s), (models::Log(now, {.logLevel = LogLevel::info, .payload = u"hello"_s})));
    EXPECT_EQ(log.toJson().dump(),
              R"({"LogLevel":"warning","Payload":"dial failed","dateTime":")" + now.toStdString() + "\"}");
    // A variable that was unset gives a null byte array, while one set to an empty text does not.
    // Testing for null therefore restores either state for the tests that follow.
    if (zone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", zone);
    }
}

TEST(PublicAddress, EachReaderTakesItsOwnKeys)
{
    const Json answer = Json::parse(R"({"query": "1.2.3.4", "countryCode": "JP"})");
    EXPECT_EQ(models::IpInfo::fromQueryCountryCodeJson(answer), models::IpInfo(u"1.2.3.4"_s, u"JP"_s));
    // The readers do not try each other's keys: this answer has query and countryCode, but ip and
    // cc are wanted. A key that is present with null fails as well.
    EXPECT_THROW((void)models::IpInfo::fromIpCcJson(answer), models::JsonReadError);
    EXPECT_THROW((void)models::IpInfo::fromIpCcJson(Json::parse(R"({"ip": null, "cc": "JP"})")), models::JsonReadError);
    // The exception is caught by hand because its reason is checked too. Without FAIL the test
    // would pass when the number 5 is accepted as a country.
    try {
        (void)models::IpInfo::fromIpCountryJson(Json::parse(R"({"ip": "1.2.3.4", "country": 5})"));
        FAIL();
    } catch (const models::JsonReadError &error) {
        EXPECT_EQ(error.reason(), "invalid json");
    }
    // Unknown keys such as x are ignored, and the address may be an IPv6 one.
    EXPECT_EQ(models::IpInfo::fromIpCountryCodeJson(Json::parse(R"({"ip": "::1", "country_code": "DE", "x": 1})")),
              models::IpInfo(u"::1"_s, u"DE"_s));
}

TEST(HotKeysAndScripts, ReadTheirStoredForms)
{
    const auto bare = models::HotKeyAction::fromJson(Json::parse(R"({"action": "tun"})"));
    // A shortcut may have no key assigned. Missing modifiers read as an empty set and are written
    // back as an empty array, not as null.
    EXPECT_FALSE(bare.key());
    EXPECT_TRUE(bare.modifiers().empty());
    EXPECT_EQ(bare.toJson()["modifiers"], Json::array());
    const auto twice = models::HotKeyAction::fromJson(
        Json::parse(R"({"action": "view", "key": 4.0, "modifiers": ["shift", "meta", "shift"]})"));
    // The repeated shift collapses, so three entries give two modifiers. The comparison below
    // lists them in another order, which makes no difference to a set.
    EXPECT_EQ(twice.modifiers().size(), 2u);
    EXPECT_EQ(twice.modifiers(),
              (models::ImmutableSet<KeyboardModifier>{KeyboardModifier::meta, KeyboardModifier::shift}));
    EXPECT_THROW((void)models::HotKeyAction::fromJson(Json::parse(R"({"key": 4})")), models::JsonReadError);

    // The first script has an empty id on purpose: asking for no id must find nothing, and must
    // not match this one.
    const models::ImmutableList<models::Script> scripts{models::Script(u""_s, u"empty id"_s, u""_s),
                                                        models::Script::create(u"Tidy"_s, u"x"_s)};
    EXPECT_FALSE(models::ScriptsExt::get(scripts, std::nullopt));
    EXPECT_EQ(models::ScriptsExt::get(scripts, scripts[1].id())->label(), u"Tidy"_s);
    EXPECT_EQ(scripts[1].id().size(), 36);
}

TEST(GenericRecords, ResultsAndTuplesCompareByTypeAndContent)
{
    const auto ok = models::Result<QString>::success(u"done"_s);
    EXPECT_EQ(ok.toString(), u"Result<QString>(data: done, type: ResultType.success, message: )"_s);
    // An error carries no data at all, which differs from a success with an empty text.
    EXPECT_EQ(models::Result<QString>::error(u"boom"_s).data(), std::nullopt);

    using Plain = models::VM2<QString, models::ImmutableList<qint64>>;
    using Optional = models::VM2<std::optional<QString>, models::ImmutableList<qint64>>;
    const Plain a(u"x"_s, {1, 2});
    EXPECT_TRUE(a == Plain(u"x"_s, {1, 2}));
    // Equal records must give equal hashes, or hashed containers would fail to find them.
    EXPECT_EQ(a.hash(), Plain(u"x"_s, {1, 2}).hash());
    // The list counts with its order: 1, 2 differs from 2, 1.
    EXPECT_FALSE(a == Plain(u"x"_s, {2, 1}));
    // The contents match, but one type argument is optional and the other is not. The comparison
    // still compiles and gives false.
    EXPECT_FALSE(a == Optional(u"x"_s, {1, 2}));
    EXPECT_EQ(a.toString(), u"VM2<QString, List<qint64>>(a: x, b: [1, 2])"_s);
    EXPECT_EQ((models::VM3<bool, qint64, QString>(true, 2, u"c"_s).c()), u"c"_s);
}

TEST(ViewRecords, CallbacksCompareByIdentity)
{
    const models::Field field(u"Name"_s, {.validator = [](const QString &text) {
                                  return text.isEmpty() ? std::optional<QString>(u"empty"_s) : std::nullopt;
                              }});
    EXPECT_EQ(field.validator()(QString()), u"empty"_s);
    // The validator is carried through both copies, so the result equals the original once the
    // value is empty again.
    EXPECT_EQ(field.copyWith({.value = u"x"_s}).copyWith({.value = QString()}), field);
    // A validator written as a separate lambda makes the fields differ, even though name and value
    // agree.
    EXPECT_NE(field, models::Field(u"Name"_s, {.validator = [](const QString &) { return std::optional<QString>(); }}));

    const models::NavigationItem item(u"dashboard.svg"_s, PageLabel::dashboard, u"Dashboard.qml"_s,
                                      {NavigationItemMode::desktop}, {.keep = false});
    // Setting the description and the path leaves the copy equal to the item, while switching keep
    // makes it unequal.
    EXPECT_EQ(item.copyWith({.description = u"ignored"_s, .path = u"/x"_s}), item);
    EXPECT_NE(item.copyWith({.keep = true}), item);
}

} // namespace
