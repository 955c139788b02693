/*
 * Checks the states computed from other states: each test writes input slices through their
 * notifiers, then reads a derived provider or listens to it. Two things are measured: Heard counts
 * the notifications a listener gets, which come only when the computed value differs, and
 * computeCount() tells how often a provider was computed at all. Writes take effect at once, while
 * a state without listeners lasts until settle() lets the container drop it. The small helpers
 * before the tests build groups and profiles and change single fields of larger settings.
 */
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "app_state_test_support.h"
#include "common/theme/color_scheme.h"
#include "providers/config_save.h"
#include "providers/derived_providers.h"
#include "providers/navigation_items.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;
using namespace app_state_test;
using namespace providers;
using models::ImmutableList;

namespace {

using DerivedTest = AppStateTest;

// Builds a group whose members all have the same plain proxy type. `now` is the choice reported by
// the core. `hidden` defaults to an explicit false because a group with no flag at all is not
// listed in the default outbound mode.
models::Group group(GroupType type, const QString &name, const std::vector<QString> &members,
                    std::optional<QString> now = std::nullopt, std::optional<bool> hidden = false,
                    std::optional<QString> testUrl = std::nullopt)
{
    std::vector<models::Proxy> proxies;
    for (const QString &member : members) {
        proxies.emplace_back(member, u"Shadowsocks"_s);
    }
    return models::Group(type, name,
                         {.all = ImmutableList<models::Proxy>(std::move(proxies)),
                          .now = std::move(now),
                          .hidden = hidden,
                          .testUrl = std::move(testUrl)});
}

// Replaces the whole list, so a call has to name every group that should exist afterwards.
void setGroups(std::vector<models::Group> groups)
{
    notifier(groupsProvider)->setValue(ImmutableList<models::Group>(std::move(groups)));
}

// Only the fields named in `changes` are replaced; the rest of the configuration is copied from
// the current one, so successive calls add up.
void setPatch(const models::ClashConfig::Changes &changes)
{
    notifier(patchClashConfigProvider)->update([&](const models::ClashConfig &patch) {
        return patch.copyWith(changes);
    });
}

// Works like setPatch() for the network settings: fields that aren't named keep their current
// value.
void setNetwork(const models::NetworkProps::Changes &changes)
{
    notifier(networkSettingProvider)->updateState([&](const models::NetworkProps &props) {
        return props.copyWith(changes);
    });
}

// Makes `profile` the only and current profile.
void useProfile(const models::Profile &profile)
{
    // The list is written before the id, so that a listener told of a new id already finds the
    // profile. When the id is already current, this first write is the one that notifies.
    notifier(profilesProvider)->setValue(ImmutableList<models::Profile>{profile});
    notifier(currentProfileIdProvider)->setValue(profile.id());
}

// The id is fixed, so passing a second result to useProfile() replaces the same profile with other
// selections and leaves the current id as it is.
models::Profile profileWith(models::ImmutableMap<QString, QString> selectedMap)
{
    return models::Profile(u"p1"_s, std::chrono::microseconds(0), {.selectedMap = std::move(selectedMap)});
}

// Keeps the order of the state, so comparisons check the order of the groups as well.
std::vector<QString> groupNames(const models::GroupsState &state)
{
    std::vector<QString> names;
    for (const models::Group &item : state.value()) {
        names.push_back(item.name());
    }
    return names;
}

// An entry may belong to several modes; it is listed if `mode` is among them, in the order of the
// state.
std::vector<PageLabel> shownPages(const models::NavigationItemsState &state, NavigationItemMode mode)
{
    std::vector<PageLabel> pages;
    for (const models::NavigationItem &item : state.value()) {
        if (item.modes().contains(mode)) {
            pages.push_back(item.label());
        }
    }
    return pages;
}

} // namespace

TEST_F(DerivedTest, startAndStopTellTheProxyStateListenerExactlyOnRealChanges)
{
    Heard<models::ProxyState> heard;
    // fireImmediately delivers the current value as entry 0, so the entries for real changes start
    // at index 1.
    auto subscription = listen(proxyStateProvider, heard.callback(), {.fireImmediately = true});
    ASSERT_EQ(heard.count(), 1u);
    EXPECT_FALSE(heard.next[0].isStart());

    auto runTime = notifier(runTimeProvider);
    // The three run times bring a single notification between them: the proxy state holds whether
    // the core runs, not for how long.
    runTime->setValue(0);
    runTime->setValue(1000);
    runTime->setValue(2000);
    // Writes that do not touch what the system proxy needs.
    setPatch({.mode = Mode::global});
    // Copies the list through a vector, which gives equal contents in new storage. No notification
    // may follow, so the comparison has to be by value.
    setNetwork({.bypassDomain = ImmutableList<QString>(state.config().networkProps().bypassDomain().toVector())});
    EXPECT_EQ(heard.count(), 2u);
    EXPECT_TRUE(heard.next[1].isStart());

    // Three real changes, one notification each: the switch is entry 2, the port entry 3 and the
    // stop entry 4. An unset run time means stopped.
    setNetwork({.systemProxy = false});
    setPatch({.mixedPort = 7891});
    runTime->setValue(std::nullopt);
    ASSERT_EQ(heard.count(), 5u);
    EXPECT_FALSE(heard.next[2].systemProxy());
    EXPECT_EQ(heard.next[3].port(), 7891);
    EXPECT_FALSE(heard.next[4].isStart());
    EXPECT_TRUE(read(isStartProvider) == false);
}

TEST_F(DerivedTest, aSelectionOnlyChangeOfTheGroupsLeavesTheTrayAlone)
{
    // Once start-up is finished the navigation depends on the groups, no longer on the profile, so
    // the new list below does reach its computation.
    notifier(initProvider)->setValue(true);
    setGroups({group(GroupType::URLTest, u"Auto"_s, {u"HK"_s, u"JP"_s}, u"HK"_s)});
    useProfile(profileWith({}));
    Heard<models::TrayState> tray;
    Heard<models::NavigationItemsState> navigation;
    // Both listeners start after the set-up and without an immediate call, so their counts begin
    // at zero.
    auto traySubscription = listen(trayStateProvider, tray.callback());
    auto navigationSubscription = listen(navigationItemsStateProvider, navigation.callback());

    // The automatic group switches its proxy: a new groups list, equal once
    // the selections are blanked.
    setGroups({group(GroupType::URLTest, u"Auto"_s, {u"HK"_s, u"JP"_s}, u"JP"_s)});
    // Only `now` went from HK to JP. Both states are the same without it, so neither listener is
    // called.
    EXPECT_EQ(tray.count(), 0u);
    EXPECT_EQ(navigation.count(), 0u);

    // The user's choice changes the selection map: the menu is rebuilt.
    useProfile(profileWith({{u"Auto"_s, u"JP"_s}}));
    // The profile id was already p1, so of the two writes in useProfile() only the one to the
    // profile list changes anything, and the tray is told once.
    ASSERT_EQ(tray.count(), 1u);
    EXPECT_EQ(tray.next[0].selectedMap().value(u"Auto"_s), std::optional<QString>(u"JP"_s));
}

TEST_F(DerivedTest, trafficTicksRecomputeNeitherTheTrayNorTheConfiguration)
{
    // The empty callbacks keep both states watched. Without a listener they would not be computed
    // again on a change, and the counts below would say nothing.
    auto tray = listen(trayStateProvider, [](const auto &, const auto &) {});
    auto config = listen(configStateProvider, [](const auto &, const auto &) {});
    Heard<models::TrayTitleState> title;
    auto titleSubscription = listen(trayTitleStateProvider, title.callback());
    // Read after listen(), because the first computation happens there and must not count as one
    // caused by the traffic.
    const auto trayBefore = container->computeCount(trayStateProvider);
    const auto configBefore = container->computeCount(configStateProvider);

    auto traffics = notifier(trafficsProvider);
    // The newest sample goes from nothing to 1536000 up, which is the one change the title
    // listener hears.
    traffics->addTraffic(models::Traffic({.up = 1536000, .down = 0}));
    // The same figures again: a new list, an equal newest sample.
    traffics->addTraffic(models::Traffic({.up = 1536000, .down = 0}));
    notifier(totalTrafficProvider)->setValue(models::Traffic({.up = 5, .down = 5}));
    notifier(runTimeProvider)->setValue(1000);
    notifier(runTimeProvider)->setValue(2000);

    // The first run time starts the core and costs one computation; the second leaves "started" as
    // it is, so it must not reach the tray. Total traffic doesn't reach it either.
    EXPECT_EQ(container->computeCount(trayStateProvider) - trayBefore, 1u); // the start itself
    EXPECT_EQ(container->computeCount(configStateProvider) - configBefore, 0u);
    EXPECT_EQ(title.count(), 1u);
}

TEST_F(DerivedTest, theTrayTitleShowsBothSpeedsOrNothing)
{
    notifier(appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showTrayTitle = true});
    });
    auto traffics = notifier(trafficsProvider);
    // With no samples the title shows zeros rather than an empty text, which is kept for the
    // switched-off title.
    EXPECT_EQ(trayTitleText(read(trayTitleStateProvider)), u"0 B/s \n 0 B/s"_s);
    traffics->addTraffic(models::Traffic({.up = 1536000, .down = 0}));
    // 1536000 / 1024 / 1024 is about 1.46, shown without decimals as 1 MB/s.
    EXPECT_EQ(trayTitleText(read(trayTitleStateProvider)), u"1 MB/s \n 0 B/s"_s);
    // Stopping clears the samples.
    traffics->clear();
    EXPECT_EQ(trayTitleText(read(trayTitleStateProvider)), u"0 B/s \n 0 B/s"_s);
    notifier(appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showTrayTitle = false});
    });
    EXPECT_EQ(trayTitleText(read(trayTitleStateProvider)), QString());
}

TEST_F(DerivedTest, familyMembersAreSharedPerArgument)
{
    setGroups({group(GroupType::Selector, u"G"_s, {u"hk-01"_s, u"jp-01"_s})});
    Heard<models::GroupsState> first;
    Heard<models::GroupsState> second;
    Heard<models::GroupsState> other;
    auto a = listen(filterGroupsStateProvider(u"hk"_s), first.callback());
    auto b = listen(filterGroupsStateProvider(u"hk"_s), second.callback());
    auto c = listen(filterGroupsStateProvider(u"jp"_s), other.callback());
    // Two listeners with an equal argument share one state, so the filter ran once for both.
    EXPECT_EQ(container->computeCount(filterGroupsStateProvider(u"hk"_s)), 1u);
    // The argument is part of the name of a node, which keeps the members of a family apart in
    // nodeNames().
    EXPECT_TRUE(container->nodeNames().contains(u"filterGroupsStateProvider(hk)"_s));
    EXPECT_TRUE(container->nodeNames().contains(u"filterGroupsStateProvider(jp)"_s));
    EXPECT_EQ(getDelayProvider({u"HK"_s, std::nullopt}).name(), u"getDelayProvider(proxyName: HK, testUrl: null)"_s);
    EXPECT_EQ(profileProvider(u"a1"_s).name(), u"profileProvider(a1)"_s);
    // Members are equal when their arguments are: the same brightness with and without a seed
    // colour gives two different states.
    EXPECT_FALSE(genColorSchemeProvider({theme::Brightness::light})
                 == genColorSchemeProvider({theme::Brightness::light, 0xFF00FF00u}));
    EXPECT_TRUE(genColorSchemeProvider({theme::Brightness::dark}) == genColorSchemeProvider({theme::Brightness::dark}));

    // Adding hk-02 changes the result for "hk". The one for "jp" is still just jp-01, so its
    // listener hears nothing although the groups changed.
    setGroups({group(GroupType::Selector, u"G"_s, {u"hk-01"_s, u"hk-02"_s, u"jp-01"_s})});
    EXPECT_EQ(first.count(), 1u);
    EXPECT_EQ(second.count(), 1u);
    EXPECT_EQ(other.count(), 0u);
    // One computation at the first listen and one after the change, not one for each listener.
    EXPECT_EQ(container->computeCount(filterGroupsStateProvider(u"hk"_s)), 2u);

    // Once the last watcher goes, the next read computes afresh from the
    // current inputs.
    a.close();
    b.close();
    settle();
    EXPECT_FALSE(container->exists(filterGroupsStateProvider(u"hk"_s)));
    // Written while the member doesn't exist. A result kept from before would still show hk-01 and
    // hk-02 instead of hk-09.
    setGroups({group(GroupType::Selector, u"G"_s, {u"hk-09"_s})});
    ASSERT_EQ(read(filterGroupsStateProvider(u"hk"_s)).value().size(), 1u);
    EXPECT_EQ(read(filterGroupsStateProvider(u"hk"_s)).value()[0].all()[0].name(), u"hk-09"_s);
}

TEST_F(DerivedTest, viewModeAndNavigationModeByWidth)
{
    struct Case
    {
        double width;
        ViewMode viewMode;
        NavigationItemMode navigationMode;
    };
    // The limits belong to the smaller mode: 600 is still mobile and 840 still laptop, while 600.5
    // and 841 fall into the next one. NaN satisfies no ordered comparison, and the two functions
    // end differently for it: desktop for the view mode, mobile for the navigation mode.
    for (const Case &c : {Case{600, ViewMode::mobile, NavigationItemMode::mobile},
                          Case{600.5, ViewMode::laptop, NavigationItemMode::desktop},
                          Case{840, ViewMode::laptop, NavigationItemMode::desktop},
                          Case{841, ViewMode::desktop, NavigationItemMode::desktop},
                          Case{std::nan(""), ViewMode::desktop, NavigationItemMode::mobile}}) {
        SCOPED_TRACE(c.width);
        notifier(viewSizeProvider)->setValue(QSizeF(c.width, 500));
        EXPECT_EQ(read(viewModeProvider), c.viewMode);
        EXPECT_EQ(navigationModeForWidth(c.width), c.navigationMode);
        EXPECT_EQ(read(navigationStateProvider).viewMode(), c.viewMode);
    }
}

TEST_F(DerivedTest, overlayOffsetFollowsTheHeaderOfNewerSystems)
{
    struct Case
    {
        qint64 version;
        double width;
        double offset;
    };
    // The offset grows from 56 to 84 only when both conditions hold, version 14 and a narrow view.
    // Version 10 at width 400 and version 14 at width 700 both stay at 56.
    for (const Case &c : {Case{10, 400, 56}, Case{10, 1000, 56}, Case{14, 400, 84}, Case{14, 700, 56}}) {
        // Packs both inputs into one number for the failure message: version 14 at width 400 shows
        // as 140400.
        SCOPED_TRACE(c.version * 10000 + c.width);
        // Writes the mirror directly and not through notifiers, so a living state would not learn
        // of it. That is why the states are dropped after each read: the next read builds them
        // from the new mirror.
        state.setAppState(state.appState().copyWith({.viewSize = QSizeF(c.width, 500), .version = c.version}));
        settle();
        EXPECT_EQ(read(overlayTopOffsetProvider), c.offset);
        settle();
    }
}

TEST_F(DerivedTest, proxyCardColumnsByContentWidthAndLayout)
{
    struct Case
    {
        double viewWidth;
        double sideWidth;
        ProxiesLayout layout;
        qint64 columns;
    };
    // What counts is the view width less the side width: 1080 - 80 gives the same 4 columns as
    // 1000. In these cases loose takes one column away from the standard number and tight adds
    // one, as 3, 4 and 5 at width 1000 show. A negative width, 100 - 300 = -200, still yields 2.
    for (const Case &c : {Case{500, 0, ProxiesLayout::standard, 2}, Case{501, 0, ProxiesLayout::standard, 3},
                          Case{1000, 0, ProxiesLayout::standard, 4}, Case{1000, 0, ProxiesLayout::loose, 3},
                          Case{1000, 0, ProxiesLayout::tight, 5}, Case{300, 0, ProxiesLayout::standard, 2},
                          Case{300, 0, ProxiesLayout::loose, 1}, Case{300, 0, ProxiesLayout::tight, 3},
                          Case{1080, 80, ProxiesLayout::standard, 4}, Case{100, 300, ProxiesLayout::standard, 2}}) {
        SCOPED_TRACE(c.viewWidth);
        notifier(viewSizeProvider)->setValue(QSizeF(c.viewWidth, 500));
        notifier(sideWidthProvider)->setValue(c.sideWidth);
        notifier(proxiesStyleSettingProvider)->updateState([&](const models::ProxiesStyle &style) {
            return style.copyWith({.layout = c.layout});
        });
        EXPECT_EQ(read(getProxiesColumnsProvider), c.columns);
    }
}

TEST_F(DerivedTest, outboundModeDecidesTheCurrentGroupsAndTheSearchNarrowsThem)
{
    // Each group stands for one rule: the global group, an ordinary one, one flagged hidden, one
    // without a flag, and one whose members the search for HK doesn't match.
    setGroups({group(GroupType::Selector, u"GLOBAL"_s, {u"hk-01"_s}),
               group(GroupType::Selector, u"Proxy"_s, {u"hk-01"_s, u"Hong Kong HK2"_s, u"jp-01"_s}),
               group(GroupType::Selector, u"Hidden"_s, {u"hk-01"_s}, std::nullopt, true),
               group(GroupType::Selector, u"Unflagged"_s, {u"hk-01"_s}, std::nullopt, std::nullopt),
               group(GroupType::URLTest, u"Japan"_s, {u"jp-01"_s, u"jp-02"_s})});
    // The default mode leaves out GLOBAL and lists a group only if its flag is explicitly false,
    // so Unflagged is missing just like Hidden.
    EXPECT_EQ(groupNames(read(currentGroupsStateProvider)), (std::vector<QString>{u"Proxy"_s, u"Japan"_s}));
    // The search ignores case and matches anywhere in the name, so "HK" finds both hk-01 and Hong
    // Kong HK2. A group left without members, here Japan, is dropped altogether.
    const auto filtered = read(filterGroupsStateProvider(u"HK"_s));
    ASSERT_EQ(groupNames(filtered), (std::vector<QString>{u"Proxy"_s}));
    ASSERT_EQ(filtered.value()[0].all().size(), 2u);
    EXPECT_EQ(filtered.value()[0].all()[1].name(), u"Hong Kong HK2"_s);
    // An empty search text means no filter, not "nothing matches".
    EXPECT_EQ(read(filterGroupsStateProvider(QString())), read(currentGroupsStateProvider));

    setPatch({.mode = Mode::global});
    // Global mode lists all five groups, the hidden and unflagged ones included; direct mode lists
    // none.
    EXPECT_EQ(groupNames(read(currentGroupsStateProvider)).size(), 5u);
    setPatch({.mode = Mode::direct});
    EXPECT_TRUE(read(currentGroupsStateProvider).value().empty());
}

TEST_F(DerivedTest, navigationItemsFollowProvidersAndSignIn)
{
    Heard<models::NavigationItemsState> heard;
    auto subscription = listen(navigationItemsStateProvider, heard.callback(), {.fireImmediately = true});
    // Looks at the latest notification, so at least one must have arrived. The immediate call of
    // listen() sees to that.
    const auto desktopPages = [&] { return shownPages(heard.next.back(), NavigationItemMode::desktop); };
    const std::vector<PageLabel> withoutProxies{PageLabel::dashboard, PageLabel::purchase, PageLabel::userInfo,
                                                PageLabel::tools};
    const std::vector<PageLabel> withProxies{PageLabel::dashboard, PageLabel::proxies, PageLabel::purchase,
                                             PageLabel::userInfo, PageLabel::tools};
    EXPECT_EQ(desktopPages(), withoutProxies);

    // Before start-up finishes a profile is enough.
    useProfile(profileWith({}));
    EXPECT_EQ(desktopPages(), withProxies);
    // Afterwards the groups of the outbound mode decide.
    notifier(initProvider)->setValue(true);
    // The profile is still there, but with start-up finished and no groups the proxies page goes
    // away again.
    EXPECT_EQ(desktopPages(), withoutProxies);
    setGroups({group(GroupType::Selector, u"Proxy"_s, {u"hk-01"_s})});
    EXPECT_EQ(desktopPages(), withProxies);
    setPatch({.mode = Mode::direct});
    EXPECT_EQ(desktopPages(), withoutProxies);

    // Signing in adds the referral entry at once, signing out removes it.
    state.loginStateListenable().setValue(true);
    // The sign-in flag is a listenable of the global state, not a slice, yet the navigation
    // follows it. The proxies page stays away because the mode is still direct.
    EXPECT_EQ(desktopPages(), (std::vector<PageLabel>{PageLabel::dashboard, PageLabel::purchase, PageLabel::referer,
                                                      PageLabel::userInfo, PageLabel::tools}));
    state.loginStateListenable().setValue(false);
    EXPECT_EQ(desktopPages(), withoutProxies);
    EXPECT_TRUE(read(moreToolsSelectorStateProvider).navigationItems().empty());
}

TEST_F(DerivedTest, navigationIndexIsTheLastEntryOfThePage)
{
    notifier(viewSizeProvider)->setValue(QSizeF(1000, 700));
    notifier(currentPageLabelProvider)->setValue(PageLabel::tools);
    // The entries are dashboard, purchase, userInfo and tools, counted from 0, so tools is at 3.
    EXPECT_EQ(read(navigationStateProvider).currentIndex(), 3);
    // A page that no current entry carries gives 0.
    notifier(currentPageLabelProvider)->setValue(PageLabel::proxies);
    // Without groups there is no proxies entry. The answer 0 is also the index of the dashboard,
    // so it doesn't prove that the dashboard is the current page.
    EXPECT_EQ(read(navigationStateProvider).currentIndex(), 0);
}

TEST_F(DerivedTest, setupAndCoreParametersChangeOnlyForTheirInputs)
{
    Heard<models::VM4<std::optional<QString>, std::optional<QString>, std::optional<models::Dns>, bool>> setup;
    Heard<models::UpdateParams> params;
    auto a = listen(needSetupProvider, setup.callback());
    auto b = listen(updateParamsProvider, params.callback());
    // Flips the flag instead of setting it, so each call is a real change whatever the current
    // value is.
    const auto toggleDnsIpv6 = [] {
        notifier(patchClashConfigProvider)->update([](const models::ClashConfig &patch) {
            return patch.copyWith({.dns = patch.dns().copyWith({.ipv6 = !patch.dns().ipv6()})});
        });
    };
    toggleDnsIpv6();
    setPatch({.hosts = models::ImmutableMap<QString, QString>{{u"a.example"_s, u"127.0.0.1"_s}}});
    // While the DNS override is off, the DNS section is no input of the set-up, and the hosts
    // aren't one here either.
    EXPECT_EQ(setup.count(), 0u);
    EXPECT_EQ(params.count(), 0u);

    notifier(overrideDnsProvider)->setValue(true);
    toggleDnsIpv6();
    setNetwork({.appendSystemDns = !state.config().networkProps().appendSystemDns()});
    setNetwork({.autoSetSystemDns = !state.config().networkProps().autoSetSystemDns()});
    // Four writes but three notifications: one of them changes nothing that the set-up depends on.
    EXPECT_EQ(setup.count(), 3u);

    setPatch({.mode = Mode::global});
    setPatch({.logLevel = LogLevel::debug});
    setPatch({.mixedPort = 7999});
    // Counted from the start of the test, so the DNS and network writes above added nothing; mode,
    // log level and port account for one notification each.
    EXPECT_EQ(params.count(), 3u);
    EXPECT_TRUE(params.next.back().tun().autoRoute());
}

TEST_F(DerivedTest, theProxyReallyUsedBehindNestedGroups)
{
    // A leads to B, and B is an automatic group with its own test URL T, for which the core
    // reports HK-01. Proxy has an empty core choice and Manual one that differs from the user's.
    setGroups({group(GroupType::Selector, u"A"_s, {u"B"_s, u"JP-02"_s}),
               group(GroupType::URLTest, u"B"_s, {u"HK-01"_s, u"JP-02"_s}, u"HK-01"_s, false, u"T"_s),
               group(GroupType::Selector, u"Proxy"_s, {u"HK-01"_s}, QString()),
               group(GroupType::Selector, u"Manual"_s, {u"HK-01"_s, u"JP-02"_s}, u"HK-01"_s)});
    // The stored choice JP-02 for B is there to be ignored, since B is automatic; the one for
    // Manual must win over the core's HK-01.
    useProfile(profileWith({{u"A"_s, u"B"_s}, {u"B"_s, u"JP-02"_s}, {u"Manual"_s, u"JP-02"_s}}));
    notifier(delayDataSourceProvider)->setDelay(models::Delay(u"HK-01"_s, u"T"_s, {.value = 42}));

    const models::SelectedProxyState real = read(realSelectedProxyStateProvider(u"A"_s));
    // A gives B by the user's choice, B gives HK-01 by the core's, and HK-01 is no group, so the
    // walk ends there. The test URL comes from B, the group passed on the way.
    EXPECT_EQ(real.proxyName(), u"HK-01"_s);
    EXPECT_EQ(real.testUrl(), std::optional<QString>(u"T"_s));
    // The delay of a group is that of the proxy behind it: A resolves to HK-01 with T, the entry
    // stored above with 42.
    EXPECT_EQ(read(getDelayProvider({u"A"_s, std::nullopt})), std::optional<qint64>(42));
    EXPECT_EQ(read(getProxyDescProvider(models::Proxy(u"A"_s, u"Selector"_s))), u"Selector(HK-01)"_s);
    // No stored choice and no core choice: the group itself.
    EXPECT_EQ(read(getProxyDescProvider(models::Proxy(u"Proxy"_s, u"Selector"_s))), u"Selector(Proxy)"_s);
    // Not a group type: the type alone, even with a group of that name.
    EXPECT_EQ(read(getProxyDescProvider(models::Proxy(u"B"_s, u"Shadowsocks"_s))), u"Shadowsocks"_s);

    // The core decides for an automatic group, the user for a selector.
    EXPECT_EQ(read(getSelectedProxyNameProvider(u"B"_s)), std::optional<QString>(u"HK-01"_s));
    // Compare the two lookups: B is automatic and gives the core's HK-01, Manual is a selector and
    // gives the user's JP-02.
    EXPECT_EQ(read(getSelectedProxyNameProvider(u"Manual"_s)), std::optional<QString>(u"JP-02"_s));
    EXPECT_EQ(read(getSelectedProxyNameProvider(u"Unknown"_s)), std::nullopt);
    EXPECT_EQ(state.getSelectedProxyName(u"Manual"_s), u"JP-02"_s);
    // The global state's own lookup reports an unknown group as an empty string, where the
    // provider gives an empty optional.
    EXPECT_EQ(state.getSelectedProxyName(u"Unknown"_s), QString());
}

TEST_F(DerivedTest, aDelayResultReachesOnlyTheCardsOfItsEntry)
{
    setGroups({group(GroupType::Selector, u"G"_s, {u"HK"_s, u"JP"_s, u"US"_s})});
    // Sets the test URL that a missing argument stands for, so that the entries written below are
    // the ones the two cards read.
    notifier(appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.testUrl = u"https://t"_s});
    });
    Heard<std::optional<qint64>> hk;
    Heard<std::optional<qint64>> jp;
    auto a = listen(getDelayProvider({u"HK"_s, std::nullopt}), hk.callback());
    auto b = listen(getDelayProvider({u"JP"_s, std::nullopt}), jp.callback());
    // Taken after listen(), which has computed the state already; from here on the number must not
    // move.
    const auto jpComputed = container->computeCount(getDelayProvider({u"JP"_s, std::nullopt}));

    auto delays = notifier(delayDataSourceProvider);
    delays->setDelay(models::Delay(u"HK"_s, u"https://t"_s, {.value = 80}));
    delays->setDelay(models::Delay(u"US"_s, u"https://t"_s, {.value = 90}));
    delays->setDelay(models::Delay(u"HK"_s, u"https://other"_s, {.value = 10}));
    // Of the three results only the first has both HK's name and the default URL. The later 10
    // belongs to another URL and must not replace the 80.
    EXPECT_EQ(hk.next, (std::vector<std::optional<qint64>>{80}));
    EXPECT_EQ(jp.count(), 0u);
    // Stronger than hearing nothing: the results of other proxies don't even cause a computation,
    // which matters when many cards are shown during a delay test.
    EXPECT_EQ(container->computeCount(getDelayProvider({u"JP"_s, std::nullopt})), jpComputed);

    // A card with its own test URL reads that entry.
    EXPECT_EQ(read(getDelayProvider({u"HK"_s, u"https://other"_s})), std::optional<qint64>(10));
}

TEST_F(DerivedTest, theIpCheckPairFollowsTheCounterAndTheDetectionCard)
{
    const auto setCards = [](ImmutableList<DashboardWidget> cards) {
        notifier(appSettingProvider)->updateState([&](const models::AppSettingProps &props) {
            return props.copyWith({.dashboardWidgets = cards});
        });
    };
    // Starts without the detection card, so that adding it later is a real change of the flag.
    setCards(ImmutableList<DashboardWidget>{DashboardWidget::networkSpeed});
    Heard<models::VM2<qint64, bool>> heard;
    auto subscription = listen(checkIpProvider, heard.callback(), {.fireImmediately = true});
    // add() returns a value that isn't needed here, and Q_UNUSED keeps the compiler from warning
    // about it.
    Q_UNUSED(notifier(checkIpNumProvider)->add());
    setCards(ImmutableList<DashboardWidget>{DashboardWidget::networkSpeed, DashboardWidget::networkDetection});
    // One entry each for the immediate call, the counter and the added card. The first half of the
    // pair is the counter, the second tells whether the card is shown; the last entry keeps the 1
    // of the counter.
    ASSERT_EQ(heard.count(), 3u);
    EXPECT_FALSE(heard.next[1].b());
    EXPECT_TRUE(heard.next[2].b());
    EXPECT_EQ(heard.next[2].a(), 1);
}

TEST_F(DerivedTest, withoutACurrentProfileTheSelectionsAreEmpty)
{
    // The profile is stored but no id is set, so its selection must not show up anywhere.
    notifier(profilesProvider)->setValue(ImmutableList<models::Profile>{profileWith({{u"G"_s, u"HK"_s}})});
    EXPECT_FALSE(read(currentProfileProvider).has_value());
    EXPECT_TRUE(read(selectedMapProvider).empty());
    EXPECT_TRUE(read(unfoldSetProvider).empty());
    EXPECT_EQ(read(proxiesTabStateProvider).currentGroupName(), std::nullopt);
    // Setting the id alone is enough: the selection then comes from the profile that was there all
    // along.
    notifier(currentProfileIdProvider)->setValue(u"p1"_s);
    EXPECT_EQ(read(selectedMapProvider).value(u"G"_s), std::optional<QString>(u"HK"_s));
}

TEST_F(DerivedTest, theSetupStateIsComputedAgainWhenItsProfileChanges)
{
    useProfile(profileWith({}));
    Heard<models::SetupState> heard;
    auto subscription = listen(setupStateProvider(u"p1"_s), heard.callback());
    const auto date = models::DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000);
    // setProfile() replaces the stored profile of the same id, and copyWith() keeps that id. The
    // new date is a set-up input and causes the one notification.
    notifier(profilesProvider)->setProfile(state.config().profiles()[0].copyWith({.lastUpdateDate = date}));
    // A choice in the proxies page is no setup input.
    notifier(profilesProvider)->setProfile(state.config().profiles()[0].copyWith({.selectedMap = {{u"G"_s, u"HK"_s}}}));
    // The second write starts from the profile as stored after the first, so it keeps the new date
    // and differs in the selection alone.
    ASSERT_EQ(heard.count(), 1u);
    EXPECT_EQ(heard.next[0].profileLastUpdateDate(), std::optional<qint64>(1'700'000'000'000));
    // An id with no profile still gives a state that carries the id asked for.
    EXPECT_EQ(read(setupStateProvider(u"absent"_s)).profileId(), std::optional<QString>(u"absent"_s));
}

TEST_F(DerivedTest, theColourSchemeSeedComesFromTheCallerTheThemeOrTheSystem)
{
    const theme::Argb accent = 0xFF3366CCu;
    // Replaces the system colours for as long as this object lives, so it needs a name: a
    // temporary would end with its own line. Without a core palette the accent colour is the seed.
    const ScopedSystemDynamicColor systemColors({.corePalette = std::nullopt, .accentColor = accent});
    const theme::Argb primary = 0xFFCC3333u;
    // The colour is stored as a 64-bit number because an opaque one doesn't fit a signed 32-bit
    // integer: 0xFFCC3333 is 4291572531.
    notifier(themeSettingProvider)->updateState([&](const models::ThemeProps &props) {
        return props.copyWith({.primaryColor = qint64(primary), .schemeVariant = DynamicSchemeVariant::vibrant});
    });
    const auto expected = [](theme::Argb seed, theme::Brightness brightness) {
        return theme::colorSchemeFromSeed(seed, brightness, theme::SchemeVariant::vibrant);
    };
    const theme::Argb given = 0xFF11AA55u;
    // The sources in order: a seed from the caller wins over the theme's primary colour, and
    // without one the primary is used.
    EXPECT_EQ(read(genColorSchemeProvider({theme::Brightness::dark, given})), expected(given, theme::Brightness::dark));
    EXPECT_EQ(read(genColorSchemeProvider({theme::Brightness::light})), expected(primary, theme::Brightness::light));
    // The third argument asks for the system colours, which then go before the primary colour
    // although the theme has one set.
    EXPECT_EQ(read(genColorSchemeProvider({theme::Brightness::light, std::nullopt, true})),
              expected(accent, theme::Brightness::light));
}
