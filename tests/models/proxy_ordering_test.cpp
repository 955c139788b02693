// The proxy really used through nested groups, its delay and the member order.
#include "models/proxy_ordering.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using models::DelayMap;
using models::Group;
using models::ImmutableList;
using models::Proxy;
using models::SelectedMap;

namespace {

const QString defaultUrl = u"http://default/generate_204"_s;
const QString groupUrl = u"http://group/generate_204"_s;

Group group(const QString &name, GroupType type, std::vector<QString> members, std::optional<QString> now = {},
            std::optional<QString> testUrl = {})
{
    std::vector<Proxy> all;
    for (const QString &member : members) {
        all.emplace_back(member, u"Shadowsocks"_s);
    }
    return Group(type, name, {.all = ImmutableList<Proxy>(std::move(all)), .now = now, .testUrl = testUrl});
}

std::vector<QString> names(const Group &group)
{
    std::vector<QString> result;
    for (const Proxy &proxy : group.all()) {
        result.push_back(proxy.name());
    }
    return result;
}

// S (Selector) -> A (URLTest, now P, own test URL) -> P; Q is stored for A.
const ImmutableList<Group> nested{
    group(u"S"_s, GroupType::Selector, {u"A"_s, u"Q"_s}),
    group(u"A"_s, GroupType::URLTest, {u"P"_s, u"Q"_s}, u"P"_s, groupUrl),
};
const SelectedMap nestedSelection{{u"S"_s, u"A"_s}, {u"A"_s, u"Q"_s}};

TEST(SelectionChain, ResolvesThroughNestedGroups)
{
    struct Case
    {
        QString name;
        QString proxy;
        bool isGroup;
        std::optional<QString> testUrl;
    };
    const Case cases[] = {
        {u"A"_s, u"P"_s, true, groupUrl}, // the engine's choice wins for URLTest
        {u"S"_s, u"P"_s, true, groupUrl}, // through S into A, with A's test URL
        {u"P"_s, u"P"_s, true, std::nullopt}, // no group of that name
        {u""_s, u""_s, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(models::computeRealSelectedProxyState(c.name, nested, nestedSelection),
                  models::SelectedProxyState(c.proxy, {.group = c.isGroup, .testUrl = c.testUrl}));
    }
}

TEST(SelectionChain, StaleChoicesAndCyclesEnd)
{
    // A stale selection A -> B, B -> A must not loop.
    const ImmutableList<Group> cycle{group(u"A"_s, GroupType::Selector, {u"B"_s, u"x"_s}),
                                     group(u"B"_s, GroupType::Selector, {u"A"_s, u"y"_s})};
    const auto state = models::computeRealSelectedProxyState(u"A"_s, cycle, {{u"A"_s, u"B"_s}, {u"B"_s, u"A"_s}});
    EXPECT_TRUE(state.group());
    EXPECT_EQ(state.proxyName(), u"A"_s);

    // A group whose only member leads back to itself through its engine choice.
    const ImmutableList<Group> self{group(u"L"_s, GroupType::Fallback, {u"L"_s}, u"L"_s)};
    EXPECT_EQ(models::computeRealSelectedProxyState(u"L"_s, self, {}).proxyName(), u"L"_s);

    // A stored choice that is not a member falls back to the engine's choice.
    const ImmutableList<Group> stale{group(u"S"_s, GroupType::Selector, {u"P"_s, u"Q"_s}, u"Q"_s)};
    EXPECT_EQ(models::computeRealSelectedProxyState(u"S"_s, stale, {{u"S"_s, u"Gone"_s}}).proxyName(), u"Q"_s);
    EXPECT_EQ(models::computeRealSelectedProxyState(u"S"_s, stale, {{u"S"_s, u"P"_s}}).proxyName(), u"P"_s);
}

TEST(ProxySorting, NoneKeepsTheReportedOrderAndNameComparesCodeUnits)
{
    const ImmutableList<Group> groups{
        group(u"G"_s, GroupType::Selector, {u"b"_s, u"B"_s, u"a"_s, u"\u00e9"_s, u"Z"_s})};
    EXPECT_EQ(models::computeSort(defaultUrl, {}, groups, {}, ProxiesSortType::none), groups);
    const auto byName = models::computeSort(defaultUrl, {}, groups, {}, ProxiesSortType::name);
    EXPECT_EQ(names(byName[0]), (std::vector<QString>{u"B"_s, u"Z"_s, u"a"_s, u"b"_s, u"\u00e9"_s}));
    EXPECT_EQ(byName[0].copyWith({.all = groups[0].all()}), groups[0]);
}

TEST(ProxySorting, ByDelayUsesTheProxyReallyUsedUnderItsGroupsTestUrl)
{
    const ImmutableList<Group> groups{
        group(u"Main"_s, GroupType::Selector, {u"slow"_s, u"failed"_s, u"untested"_s, u"fast"_s, u"Auto"_s, u"new"_s}),
        group(u"Auto"_s, GroupType::URLTest, {u"fast"_s, u"inner"_s}, u"inner"_s, groupUrl),
    };
    const DelayMap delays{
        {defaultUrl,
         {{u"slow"_s, 120}, {u"failed"_s, -1}, {u"untested"_s, std::nullopt}, {u"fast"_s, 35}, {u"inner"_s, 999}}},
        {groupUrl, {{u"inner"_s, 20}, {u"fast"_s, 500}}},
    };
    const auto sorted = models::computeSort(defaultUrl, delays, groups, {}, ProxiesSortType::delay);
    EXPECT_EQ(names(sorted[0])[0], u"Auto"_s); // 20 ms of "inner" under the group's own URL
    EXPECT_EQ(names(sorted[0])[1], u"fast"_s);
    EXPECT_EQ(names(sorted[0])[2], u"slow"_s);
    EXPECT_EQ(names(sorted[0])[5], u"failed"_s); // untested and unknown come before the failed one
    // "Auto" sorts under its own test URL: inner 20 ms before fast 500 ms.
    EXPECT_EQ(names(sorted[1]), (std::vector<QString>{u"inner"_s, u"fast"_s}));
}

TEST(ProxySorting, DelayStateReadsTheResolvedProxy)
{
    const DelayMap delays{{groupUrl, {{u"P"_s, 80}}}, {defaultUrl, {{u"P"_s, 10}, {u"S"_s, 5}}}};
    EXPECT_EQ(models::computeProxyDelayState(delays, nested, u"S"_s, nestedSelection, defaultUrl),
              models::DelayState({.delay = 80, .group = true}));
    EXPECT_EQ(models::computeProxyDelayState(delays, nested, u"P"_s, nestedSelection, defaultUrl),
              models::DelayState({.delay = 10, .group = true}));
    EXPECT_EQ(models::computeProxyDelayState(delays, nested, u"X"_s, nestedSelection, defaultUrl).delay(), 0);
}

} // namespace
