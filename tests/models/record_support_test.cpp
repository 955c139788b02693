// The building blocks every record uses: the JSON reading rules, the shared
// immutable collections, date-times and the copy-with argument of optional
// fields.
#include "models/record_support.h"

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "models/clash_config.h"

using namespace Qt::StringLiterals;
using models::Json;

namespace {

// Runs from single JSON values up to whole records: the integer codec first, then
// ClashConfig::fromJson, the immutable list, map and set, JsonValue, DateTime and finally
// copyWith. The tests share no state, so each builds its own input and can run alone. Where many
// inputs follow one rule they sit in a table, and SCOPED_TRACE puts the row into the failure
// message. The map update test works against a model: it replays the same updates on a plain
// vector and compares the two after all rounds are done.
TEST(JsonReadingRules, IntegerFieldsTruncateNumbersAndRejectEverythingElse)
{
    struct Case
    {
        const char *name;
        const char *json;
        std::optional<qint64> expected; // none: the read fails
    };
    // The last two rows are range checks. 18446744073709551615 is 2^64 - 1, which parses as an
    // unsigned number but lies above the largest qint64, 9223372036854775807; a bare cast would
    // turn it into -1. 1e300 parses as a real whose conversion to qint64 would be undefined, so
    // the range has to be tested before the conversion.
    const Case cases[] = {
        {"integer", "7890", 7890},
        {"fraction truncated", "7890.9", 7890},
        {"negative toward zero", "-1.5", -1},
        {"text fails", "\"7890\"", std::nullopt},
        {"boolean fails", "true", std::nullopt},
        {"array fails", "[1]", std::nullopt},
        {"beyond 64 bits fails", "18446744073709551615", std::nullopt},
        {"huge real fails", "1e300", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json value = Json::parse(c.json);
        if (c.expected) {
            EXPECT_EQ(models::JsonCodec<qint64>::read(value, models::JsonPath()), *c.expected);
        } else {
            // The cast to void drops the result on purpose: what counts here is that the read
            // throws JsonReadError and not some other type.
            EXPECT_THROW((void)models::JsonCodec<qint64>::read(value, models::JsonPath()), models::JsonReadError);
        }
    }
}

TEST(JsonReadingRules, NullReadsAsMissingAndWrongKindsFail)
{
    // Through a real record: mixed-port null takes the default, other kinds fail.
    EXPECT_EQ(models::ClashConfig::fromJson(Json::parse(R"({"mixed-port": null})")).mixedPort(), 7890);
    // The record's field follows the same truncation as the bare codec above, so 7890.9 becomes
    // 7890 and does not fall back to a default by way of an error.
    EXPECT_EQ(models::ClashConfig::fromJson(Json::parse(R"({"mixed-port": 7890.9})")).mixedPort(), 7890);
    // Each text is valid JSON with one bad value. The rule list shows that a single wrong element,
    // the number 5 after a good text, fails the whole read and is not skipped; the hosts rows show
    // the same for a map's value and for a list given in place of a map.
    const char *failing[] = {
        R"({"mixed-port": "7890"})", R"({"allow-lan": "true"})", R"({"rule": ["DOMAIN,a,DIRECT", 5]})",
        R"({"hosts": {"a": 1}})",    R"({"hosts": []})",         R"({"mode": "Rule"})",
    };
    for (const char *text : failing) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)models::ClashConfig::fromJson(Json::parse(text)), models::JsonReadError);
    }
}

TEST(JsonReadingRules, ErrorsNameThePathOfTheBadValueAndTheSupportedTexts)
{
    // A try block stands here in place of EXPECT_THROW because the caught error's path is examined
    // afterwards.
    try {
        (void)models::ClashConfig::fromJson(Json::parse(R"({"proxy-groups": [{"name": "a", "type": "select"},
            {"name": "b", "type": "select", "interval": "x"}]})"));
        // Reached when nothing was thrown. FAIL records the failure and returns from the test, so
        // the handler below cannot hide it.
        FAIL() << "the read should fail";
    } catch (const models::JsonReadError &error) {
        // List positions in the path count from zero: the bad interval is in the second group,
        // hence [1].
        EXPECT_EQ(error.path(), "$.proxy-groups[1].interval");
    }
    try {
        (void)models::ClashConfig::fromJson(Json::parse(R"({"log-level": "loud"})"));
        FAIL() << "the read should fail";
    } catch (const models::JsonReadError &error) {
        EXPECT_EQ(error.path(), "$.log-level");
        // The reason must quote the rejected text as well as list the accepted ones, in exactly
        // the order given on the next line.
        EXPECT_NE(error.reason().find("\"loud\""), std::string::npos);
        EXPECT_NE(error.reason().find("\"debug\", \"info\", \"warning\", \"error\", \"silent\""), std::string::npos);
    }
}

TEST(ImmutableCollections, CopiesShareStorageAndCompareByContent)
{
    const models::ImmutableList<QString> list{u"a"_s, u"b"_s};
    const models::ImmutableList<QString> copy = list;
    EXPECT_TRUE(copy.sharesStorageWith(list));
    EXPECT_EQ(list, (models::ImmutableList<QString>{u"a"_s, u"b"_s}));
    EXPECT_NE(list, (models::ImmutableList<QString>{u"b"_s, u"a"_s}));
    // Order is part of a list's value, so it must enter the hash too. Unequal hashes are no
    // general promise, but a hash that ignored order would make this pair collide.
    EXPECT_NE(list.hash(), (models::ImmutableList<QString>{u"b"_s, u"a"_s}).hash());

    const models::ImmutableMap<QString, qint64> map{{u"x"_s, 1}, {u"y"_s, 2}};
    const models::ImmutableMap<QString, qint64> reordered{{u"y"_s, 2}, {u"x"_s, 1}};
    EXPECT_EQ(map, reordered);
    // Maps that compare equal must hash equal, so the hash may not depend on the order of
    // insertion, although that order is kept in entries().
    EXPECT_EQ(map.hash(), reordered.hash());
    EXPECT_EQ(map.entries().front().first, u"x"_s); // insertion order kept for writing
    EXPECT_NE(map, (models::ImmutableMap<QString, qint64>{{u"x"_s, 1}, {u"y"_s, 3}}));

    // The second "a" is dropped, which leaves two elements out of three given.
    const models::ImmutableSet<QString> set{u"a"_s, u"b"_s, u"a"_s};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set, (models::ImmutableSet<QString>{u"b"_s, u"a"_s}));
    EXPECT_EQ(set.hash(), (models::ImmutableSet<QString>{u"b"_s, u"a"_s}).hash());
}

TEST(ImmutableCollections, LargeMapsFindEveryKeyThroughTheirIndex)
{
    std::vector<std::pair<QString, qint64>> entries;
    for (qint64 i = 0; i < 500; ++i) {
        entries.emplace_back(QString::number(i), i);
    }
    entries.emplace_back(u"7"_s, 700); // a repeated key keeps its place, takes the last value
    const models::ImmutableMap<QString, qint64> map(entries);
    EXPECT_EQ(map.size(), 500u);
    EXPECT_EQ(*map.find(u"7"_s), 700);
    // Keys were added in counting order, so key "7" belongs at index 7. Had the repeat moved it to
    // the end, "8" would be found here.
    EXPECT_EQ(map.entries()[7].first, u"7"_s);
    EXPECT_EQ(*map.find(u"499"_s), 499);
    // A missing key gives a null pointer, so the dereferences above hold only for keys known to be
    // present.
    EXPECT_EQ(map.find(u"500"_s), nullptr);
    EXPECT_EQ(map.with(u"new"_s, 1).entries().back().first, u"new"_s);
    EXPECT_FALSE(map.without(u"3"_s).contains(u"3"_s));
    // Asked of the original after without() ran: the removal must show in the returned map alone.
    EXPECT_TRUE(map.contains(u"3"_s));
}

TEST(ImmutableCollections, UpdatesOfAMapLeaveEveryEarlierMapAsItWas)
{
    using Map = models::ImmutableMap<QString, qint64>;
    // Small and large maps, with rounds that update, add, repeat keys and
    // grow the new keys past the point where the index is built anew.
    for (const qint64 size : {0, 5, 600}) {
        // The model: a plain vector searched from the front, slow but simple enough to serve as
        // the expected result in content and order.
        std::vector<Map::Entry> expected;
        for (qint64 i = 0; i < size; ++i) {
            expected.emplace_back(QString::number(i), i);
        }
        // Both vectors grow in step: index v holds the map and the expected entries after v
        // rounds, with the starting map at index 0.
        std::vector<Map> versions{Map(expected)};
        std::vector<std::vector<Map::Entry>> contents{expected};
        for (qint64 round = 1; round <= 12; ++round) {
            std::vector<Map::Entry> updates;
            // Updates every seventh existing key. The round is part of the value, so key "7" holds
            // 1007 after round 1 and 2007 after round 2, and a version that picked up a later
            // round's value is noticed.
            for (qint64 i = 0; i < size; i += 7) {
                updates.emplace_back(QString::number(i), round * 1000 + i);
            }
            // Round n adds 20 * n new keys, 1560 over the twelve rounds, so even the map that
            // starts empty becomes large.
            for (qint64 i = 0; i < 20 * round; ++i) {
                updates.emplace_back(u"new-%1-%2"_s.arg(round).arg(i), -i);
            }
            updates.emplace_back(u"new-%1-0"_s.arg(round), 42); // given twice: the last value, the first place
            // Applied one by one, so the key given twice is first appended and then overwritten in
            // place with 42.
            for (const Map::Entry &update : updates) {
                const auto found = std::find_if(expected.begin(), expected.end(),
                                                [&](const Map::Entry &entry) { return entry.first == update.first; });
                if (found == expected.end()) {
                    expected.push_back(update);
                } else {
                    found->second = update.second;
                }
            }
            versions.push_back(versions.back().withEntries(updates));
            contents.push_back(expected);
        }
        // Checking waits until all rounds are over: an update that wrote into storage shared with
        // an earlier version would show up here.
        for (std::size_t v = 0; v < versions.size(); ++v) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", version " << v);
            EXPECT_EQ(versions[v].entries(), contents[v]);
            // Compares with a map built in one go, so a value reached through many updates must
            // equal one made directly.
            EXPECT_EQ(versions[v], Map(contents[v]));
            for (const Map::Entry &entry : contents[v]) {
                ASSERT_NE(versions[v].find(entry.first), nullptr) << entry.first.toStdString();
                EXPECT_EQ(*versions[v].find(entry.first), entry.second);
            }
            EXPECT_EQ(versions[v].find(u"new-99-0"_s), nullptr);
            // A key first added in round v + 1 must not be found in version v, even if both maps
            // share parts of their lookup data. The last version has no later round to test.
            if (v + 1 < versions.size()) {
                EXPECT_EQ(versions[v].find(u"new-%1-0"_s.arg(v + 1)), nullptr);
            }
        }
        // An update with nothing in it hands back the same storage and makes no copy.
        EXPECT_TRUE(versions.back().withEntries({}).sharesStorageWith(versions.back()));
    }
}

TEST(JsonValues, CompareDeeplyWithoutRegardToKeyOrder)
{
    const models::JsonValue a(Json::parse(R"({"x": [1, 2], "y": {"z": 1.0}})"));
    const models::JsonValue b(Json::parse(R"({"y": {"z": 1}, "x": [1, 2]})"));
    EXPECT_EQ(a, b);
    // 1.0 and 1 are stored as different number types yet compare equal, so the hash must treat
    // them alike as well.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, models::JsonValue(Json::parse(R"({"x": [2, 1], "y": {"z": 1}})")));
}

TEST(JsonValues, TakingTheTreeMovesItFromTheLastHolderAndCopiesItFromAShared)
{
    // A text long enough to live in its own buffer: moved, its buffer goes
    // along; copied, the copy has a buffer of its own.
    const std::string longText(64, 'r');
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "last holder");
        models::JsonValue value(Json{{"rules", Json::array({longText})}});
        // The address is noted before the tree is taken; comparing it later tells a move from a
        // copy, which the contents alone could not.
        const char *buffer = value.json()["rules"][0].get_ref<const std::string &>().data();
        std::optional<models::JsonValue> other;
        if (shared) {
            other = value;
        }
        // take() is called on an rvalue, which gives up this holder; value is not read again after
        // this line.
        const Json taken = std::move(value).take();
        ASSERT_EQ(taken, (Json{{"rules", Json::array({longText})}}));
        const bool moved = taken["rules"][0].get_ref<const std::string &>().data() == buffer;
        EXPECT_EQ(moved, !shared);
        if (other) {
            // The other holder must still have the full tree, which is why a shared one has to be
            // copied.
            EXPECT_EQ(other->json(), taken);
        }
    }
}

TEST(DateTimes, ParseIsoTextAndWriteItBackToTheMicrosecond)
{
    const auto local = models::DateTime::parse(u"2024-05-01T10:20:30.123456");
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->isUtc());
    EXPECT_EQ(local->toIso8601String(), u"2024-05-01T10:20:30.123456"_s);

    const auto zoned = models::DateTime::parse(u"2024-05-01T10:20:30.123456789+08:00");
    ASSERT_TRUE(zoned);
    EXPECT_TRUE(zoned->isUtc());
    // The offset is applied and the result kept in UTC: 10:20:30 at +08:00 is 02:20:30Z. Digits
    // past the sixth are cut off, so .123456789 becomes .123456.
    EXPECT_EQ(zoned->toIso8601String(), u"2024-05-01T02:20:30.123456Z"_s);
    EXPECT_EQ(models::DateTime::parse(u"2024-05-01T02:20:30Z")->microsecondsSinceEpoch(), 1714530030000000);

    // Well-formed but impossible dates are refused and not rolled over: 30 February does not
    // become 1 March, nor hour 25 the next day.
    for (const char16_t *bad : {u"", u"yesterday", u"2024-13-01", u"2024-02-30T00:00:00", u"2024-05-01T25:00"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_FALSE(models::DateTime::parse(QStringView(bad)));
    }
}

TEST(OptionalChanges, LeaveOutKeepsNulloptClearsValueSets)
{
    const models::ClashConfig config({.globalUa = u"agent"_s});
    EXPECT_EQ(config.copyWith().globalUa(), u"agent"_s);
    // An explicit nullopt is a given argument, distinct from leaving the field out, so it clears
    // the text where the call before kept it.
    EXPECT_EQ(config.copyWith({.globalUa = std::nullopt}).globalUa(), std::nullopt);
    EXPECT_EQ(config.copyWith({.globalUa = u"other"_s}).globalUa(), u"other"_s);
    EXPECT_EQ(config.copyWith({.mixedPort = 1}).globalUa(), u"agent"_s);
}

} // namespace
