/*
 * Checks families, which turn an argument into a provider: equal arguments must lead to the same
 * node, and the argument becomes part of the node's name. The families sit at namespace scope and
 * the tests reach their members through the fixture's container. Derived members compute from the
 * settings slice, while slice members read and write their own entry of one map in the world. As
 * in the other state tests, a member nobody holds is dropped at settle() and later rebuilt from
 * the current world.
 */
#include <optional>

#include "state_test_support.h"

using namespace Qt::StringLiterals;
using namespace state_test;
using providers::DerivedFamily;
using providers::FamilyMirror;
using providers::MirroredFamilySlice;
using providers::Ref;
using providers::SliceFamily;

namespace {

// A record argument: its text form brings its own parentheses.
struct DelayKey
{
    QString proxyName;
    std::optional<QString> testUrl;

    // Compares both fields, so a key without a test URL differs from one that has any, even where
    // their hashes collide.
    bool operator==(const DelayKey &) const = default;
    // Equal keys have to hash alike, which holds because only the compared fields go in. A missing
    // URL contributes 0.
    [[nodiscard]] std::size_t hash() const { return qHash(proxyName) ^ (testUrl ? qHash(*testUrl) : 0u); }
    [[nodiscard]] QString toString() const
    {
        // The family name is put directly in front of this text, giving
        // getDelayProvider(proxyName: HK, testUrl: null). Plain arguments get their parentheses
        // from the naming instead, as in numberProvider(5).
        return u"(proxyName: "_s + proxyName + u", testUrl: "_s + testUrl.value_or(u"null"_s) + u")"_s;
    }
};

const SimpleSlice<Settings> settingsProvider{u"settingsProvider"_s, mirrorOf(&World::settings)};

// Search texts per key, mirrored into one map; the empty text removes the entry.
using Query = MirroredFamilySlice<QString, QString>;
// The mirror is a pair of functions, one that loads the entry for a key and one that stores it. A
// key missing from the map loads as QMap's default value, so no entry has to exist beforehand.
const SliceFamily<Query, QString> queryProvider{
    u"queryProvider"_s, FamilyMirror<QString, QString>{[](const QString &key) { return world.query.value(key); },
                                                       [](const QString &key, const QString &value) {
    if (value.isEmpty()) {
        world.query.remove(key);
    } else {
        world.query.insert(key, value);
    }
    // Counts removals as well as insertions.
    ++world.mirrorWrites;
                                                       }}};

// Shared by all members and by all tests in the process, so a test that checks it has to reset it
// first.
int greetingComputations = 0;
const DerivedFamily<QString, QString> greetingProvider{
    u"greetingProvider"_s, [](Ref &ref, const QString &who) -> QString {
        ++greetingComputations;
        return ref.watch(settingsProvider).name + u" greets "_s + who;
    }};

// Carries the same name text as the slice family above; the rows below tell their members apart by
// the argument.
const DerivedFamily<int, QueryTag> tagFamily{u"queryProvider"_s, [](Ref &, QueryTag tag) { return int(tag); }};
const DerivedFamily<int, std::optional<QString>> urlFamily{u"getRealTestUrlProvider"_s,
                                                           [](Ref &, const std::optional<QString> &) { return 0; }};
const DerivedFamily<int, DelayKey> delayFamily{u"getDelayProvider"_s, [](Ref &, const DelayKey &) { return 0; }};
const DerivedFamily<int, int> numberFamily{u"numberProvider"_s, [](Ref &, int n) { return n; }};

} // namespace

TEST_F(StateTest, familyMembersAreSharedPerArgument)
{
    greetingComputations = 0;
    world.settings.name = u"Ann"_s;
    std::vector<QString> first;
    std::vector<QString> second;
    auto a =
        container->listen(greetingProvider(u"Bob"_s), [&](const auto &, const auto &next) { first.push_back(next); });
    // Builds an equal string from two parts, so the match has to come from comparing values and
    // not from sharing one literal.
    auto b = container->listen(greetingProvider(QString(u"Bo"_s + u"b"_s)),
                               [&](const auto &, const auto &next) { second.push_back(next); });
    // Two subscriptions but one computation, since both land on the same member.
    EXPECT_EQ(greetingComputations, 1);
    EXPECT_EQ(container->read(greetingProvider(u"Cy"_s)), u"Ann greets Cy"_s);
    EXPECT_EQ(greetingComputations, 2);

    providers::notifier(settingsProvider)->setValue(Settings{u"Dee"_s, 0});
    // Only the member for Bob has listeners, so the settings change costs one run: 2 + 1 = 3.
    EXPECT_EQ(greetingComputations, 3);
    EXPECT_EQ(first, std::vector<QString>{u"Dee greets Bob"_s});
    EXPECT_EQ(second, first);
    // The member only read was marked, not computed.
    EXPECT_EQ(container->computeCount(greetingProvider(u"Cy"_s)), 1u);
}

TEST_F(StateTest, aFamilyMemberIsComputedFromTheCurrentInputsAfterItsDisposal)
{
    greetingComputations = 0;
    auto subscription = container->listen(greetingProvider(u"Eve"_s), [](const auto &, const auto &) {});
    subscription.close();
    settle();
    EXPECT_FALSE(container->exists(greetingProvider(u"Eve"_s)));
    // Nobody holds the settings slice after the disposal either, so a direct write is enough for
    // the rebuilt member to see the new name.
    world.settings.name = u"Fay"_s;
    EXPECT_EQ(container->read(greetingProvider(u"Eve"_s)), u"Fay greets Eve"_s);
    // One run for the listen and one for the read after the disposal.
    EXPECT_EQ(greetingComputations, 2);
}

TEST_F(StateTest, familyMembersAreNamedAfterTheFamilyAndTheArgument)
{
    struct Row
    {
        QString name;
        QString expected;
    };
    const std::vector<Row> rows{
        {greetingProvider(u"a1"_s).name(), u"greetingProvider(a1)"_s},
        {tagFamily(QueryTag::proxies).name(), u"queryProvider(QueryTag.proxies)"_s},
        {urlFamily(std::nullopt).name(), u"getRealTestUrlProvider(null)"_s},
        {urlFamily(u"http://t"_s).name(), u"getRealTestUrlProvider(http://t)"_s},
        {delayFamily(DelayKey{u"HK"_s, std::nullopt}).name(), u"getDelayProvider(proxyName: HK, testUrl: null)"_s},
        {numberFamily(5).name(), u"numberProvider(5)"_s},
        {queryProvider(u"rules"_s).name(), u"queryProvider(rules)"_s},
        {greetingProvider.name(), u"greetingProvider"_s},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.name, row.expected);
    }
    // The live node carries the same name.
    EXPECT_EQ(container->read(delayFamily(DelayKey{u"HK"_s, u"u"_s})), 0);
    // Asking for names above created no nodes; the single member that was read is the only one
    // listed.
    EXPECT_EQ(container->nodeNames(), QStringList{u"getDelayProvider(proxyName: HK, testUrl: u)"_s});
}

TEST_F(StateTest, familySlicesKeepTheirOwnMirrorEntries)
{
    // Stored before anything is listened to, so the logs member must load it from the map.
    world.query.insert(u"logs"_s, u"error"_s);
    std::vector<QString> rules;
    int logsHeard = 0;
    auto onRules =
        container->listen(queryProvider(u"rules"_s), [&](const auto &, const auto &next) { rules.push_back(next); });
    auto onLogs = container->listen(queryProvider(u"logs"_s), [&](const auto &, const auto &) { ++logsHeard; });
    EXPECT_EQ(container->read(queryProvider(u"logs"_s)), u"error"_s);
    EXPECT_EQ(container->read(queryProvider(u"rules"_s)), u""_s);

    const auto notifier = container->notifier(queryProvider(u"rules"_s));
    // Asking twice for the same argument has to give the same notifier, not a second one writing
    // to the same entry.
    EXPECT_EQ(notifier, container->notifier(queryProvider(u"rules"_s)));
    EXPECT_EQ(notifier->argument(), u"rules"_s);
    notifier->setValue(u"GEOIP"_s);
    // The write adds the rules entry and leaves the neighbouring logs entry as it was.
    EXPECT_EQ(world.query, (QMap<QString, QString>{{u"logs"_s, u"error"_s}, {u"rules"_s, u"GEOIP"_s}}));
    notifier->setValue(u""_s);
    // Clearing the text removes the key altogether instead of keeping an empty entry.
    EXPECT_EQ(world.query, (QMap<QString, QString>{{u"logs"_s, u"error"_s}}));
    EXPECT_EQ(rules, (std::vector<QString>{u"GEOIP"_s, u""_s}));
    // Both members share one map, yet changes to rules must not wake the listener of logs.
    EXPECT_EQ(logsHeard, 0);
}
