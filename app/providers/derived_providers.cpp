/*
 * Computes the app's derived values from the settings, profile, group and runtime providers:
 * layout, core parameters, proxy groups, tray, navigation, proxies page and colour schemes. A body
 * declares its inputs by calling ref.watch while it runs, mostly through select, so that a change
 * in a part it does not use leaves it alone. Groups pass through a chain: groupsProvider is
 * reduced by mode in currentGroupsStateProvider, narrowed by search text in
 * filterGroupsStateProvider, then packed into the states of the proxies page. Two inputs lie
 * outside this tracking, the system colours kept in a plain variable and the global configuration
 * read by setupStateProvider, so a change there does not by itself cause a new computation.
 */
#include "derived_providers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/theme/scheme_variant.h"
#include "common/theme/theme_constants.h"
#include "core/config_generation.h"
#include "core/global_state.h"
#include "models/profile.h"
#include "models/proxy_ordering.h"
#include "models/value_traits.h"
#include "providers/navigation_items.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace providers {

using models::ImmutableList;

namespace {

// Read by seedSourcesOf through systemDynamicColor(). It is an ordinary variable and not a
// provider, so a scheme computed earlier keeps the colours that were here at the time until one of
// its watched inputs changes.
theme::SystemDynamicColor currentSystemColors;

// The width above which the view is no longer mobile, and above which it is
// desktop rather than laptop.
constexpr double mobileMaxWidth = 600;
constexpr double laptopMaxWidth = 840;
// Where the status messages start without the window header.
constexpr double overlayBaseOffset = 56;
// The width one proxy card column takes at least.
constexpr double proxyColumnWidth = 250;

// A type counts as a group type when its text is the name of a GroupType value; text that matches
// none gives false.
bool isGroupType(const QString &type)
{
    return enumFromName<GroupType>(type).has_value();
}

// Every group with its current selection and those of its proxies blanked.
ImmutableList<models::Group> withoutSelections(const ImmutableList<models::Group> &groups)
{
    std::vector<models::Group> result;
    result.reserve(groups.size());
    for (const models::Group &group : groups) {
        std::vector<models::Proxy> proxies;
        proxies.reserve(group.all().size());
        for (const models::Proxy &proxy : group.all()) {
            // Blanks the selection of the nested entry too, because a proxy in the list can itself
            // carry one, and a change there would otherwise still make the lists differ.
            proxies.push_back(proxy.copyWith({.now = QString()}));
        }
        // Code that needs the real selection has to go to groupsProvider or selectedMapProvider,
        // since this copy no longer holds it.
        result.push_back(group.copyWith({.all = ImmutableList<models::Proxy>(std::move(proxies)), .now = QString()}));
    }
    return ImmutableList<models::Group>(std::move(result));
}

// Keeps the items whose modes include the given one, in their original order. The order matters
// because navigationStateProvider uses positions in the result as its index.
ImmutableList<models::NavigationItem> withMode(const ImmutableList<models::NavigationItem> &items,
                                               NavigationItemMode mode)
{
    std::vector<models::NavigationItem> result;
    for (const models::NavigationItem &item : items) {
        if (item.modes().contains(mode)) {
            result.push_back(item);
        }
    }
    return ImmutableList<models::NavigationItem>(std::move(result));
}

// The current groups filtered by the proxies page's search text.
ImmutableList<models::Group> proxiesPageGroups(Ref &ref)
{
    // The caller's ref is used, so both watches are registered for the provider that called this.
    // When the search text changes, that provider runs again and watches the family member for the
    // new text.
    const QString query = ref.watch(queryProvider(QueryTag::proxies));
    return ref.watch(filterGroupsStateProvider(query)).value();
}

} // namespace

// The arguments serve as the key of getDelayProvider, so equal arguments must give equal hashes: a
// field may be mixed in here only if equality compares it as well.
std::size_t GetDelayArgs::hash() const
{
    return models::hashCombine(models::hashOf(proxyName), models::hashOf(testUrl));
}

QString GetDelayArgs::toString() const
{
    return u"(proxyName: "_s + proxyName + u", testUrl: "_s + models::textOf(testUrl) + u')';
}

std::size_t GenColorSchemeArgs::hash() const
{
    std::size_t seed = models::hashOf(static_cast<int>(brightness));
    // A missing colour mixes in a fixed number, so the null case also takes part in the hash. A
    // real colour that hashes to the same number merely collides, and equality still tells the two
    // keys apart.
    seed = models::hashCombine(seed, color ? std::hash<theme::Argb>{}(*color) : 0x6e0f1u);
    return models::hashCombine(seed, models::hashOf(ignoreConfig));
}

QString GenColorSchemeArgs::toString() const
{
    // Pads to eight hex digits so that leading zeros show: the value 0xff0a is printed as
    // 0x0000FF0A. Upper-casing is applied to the digits before the prefix is joined, which keeps
    // the x in lower case.
    const QString colorText =
        color ? u"0x"_s + QString::number(*color, 16).toUpper().rightJustified(8, u'0') : u"null"_s;
    return u"(brightness: "_s + (brightness == theme::Brightness::dark ? u"dark"_s : u"light"_s) + u", color: "_s
           + colorText + u", ignoreConfig: "_s + models::textOf(ignoreConfig) + u')';
}

// With the title switched off the result is an empty string, whatever the traffic is.
QString trayTitleText(const models::TrayTitleState &state)
{
    return state.showTrayTitle() ? state.traffic().trayTitle() : QString();
}

// Gives the base class the shared variable itself along with the replacement colours, so
// systemDynamicColor() and the schemes computed from it see what the hook puts there.
ScopedSystemDynamicColor::ScopedSystemDynamicColor(theme::SystemDynamicColor colors)
    : ScopedHook(currentSystemColors, std::move(colors))
{ }

// Returns a reference to the shared variable, so a caller that holds on to it sees later
// replacements rather than the colours at the time of the call.
const theme::SystemDynamicColor &systemDynamicColor()
{
    return currentSystemColors;
}

// --- Window size and layout --------------------------------------------------

const Derived<double> viewWidthProvider{u"viewWidthProvider"_s,
                                        [](Ref &ref) {
    // Selects the width alone, so a resize that changes just the height does not reach the layout
    // providers that build on this one.
    return ref.watch(viewSizeProvider.select([](const QSizeF &size) { return size.width(); }));
                                        }};

// The difference is not clamped: it is negative when the side part is wider than the view.
// getProxiesColumnsProvider copes with that through its minimum column count.
const Derived<double> contentWidthProvider{
    u"contentWidthProvider"_s, [](Ref &ref) { return ref.watch(viewWidthProvider) - ref.watch(sideWidthProvider); }};

const Derived<ViewMode> viewModeProvider{u"viewModeProvider"_s, [](Ref &ref) {
                                             const double width = ref.watch(viewWidthProvider);
                                             // Both limits belong to the smaller mode: 600 is
                                             // still mobile, 601 and 840 are laptop, and 841 is
                                             // desktop. The tests must stay in ascending order,
                                             // because the second one would also accept mobile
                                             // widths.
                                             if (width <= mobileMaxWidth) {
                                                 return ViewMode::mobile;
                                             }
                                             if (width <= laptopMaxWidth) {
                                                 return ViewMode::laptop;
                                             }
                                             // Also a width that is not a number.
                                             return ViewMode::desktop;
                                         }};

const Derived<bool> isMobileViewProvider{u"isMobileViewProvider"_s,
                                         [](Ref &ref) { return ref.watch(viewModeProvider) == ViewMode::mobile; }};

const Derived<double> overlayTopOffsetProvider{u"overlayTopOffsetProvider"_s,
                                               [](Ref &ref) {
    // With a version of 10 or lower the right-hand side is not evaluated, so the view mode is not
    // even watched. That is enough, since the result cannot depend on it then; a change of version
    // runs the body again.
    const bool withHeader = ref.watch(versionProvider) > 10 && ref.watch(isMobileViewProvider);
    return withHeader ? overlayBaseOffset + theme::kHeaderHeight : overlayBaseOffset;
                                               }};

const Derived<models::VM2<double, models::TextScale>> layoutChangeProvider{u"layoutChangeProvider"_s,
                                                                           [](Ref &ref) {
    // Joins the two inputs in one value, so that a listener on this provider learns of a change in
    // either the width or the text scale.
    return models::VM2<double, models::TextScale>(
        ref.watch(viewWidthProvider),
        ref.watch(themeSettingProvider.select([](const models::ThemeProps &theme) { return theme.textScale(); })));
                                                                           }};

// --- Run state, configuration and system effects --------------------------------

namespace {

// Builds the selector shared by the providers that need the run state. Only the presence of a run
// time counts, so zero also means running, and a step from 5 to 6 leaves the selected value at
// true and does not disturb the watchers.
auto isRunning()
{
    return runTimeProvider.select([](const std::optional<qint64> &time) { return time.has_value(); });
}

} // namespace

const Derived<bool> isStartProvider{u"isStartProvider"_s, [](Ref &ref) { return ref.watch(isRunning()); }};

const Derived<models::UpdateParams> updateParamsProvider{u"updateParamsProvider"_s,
                                                         [](Ref &ref) {
    // The route mode comes from a different provider than the patch, so it is watched separately
    // and applied to the tun settings at the end.
    const RouteMode routeMode =
        ref.watch(networkSettingProvider.select([](const models::NetworkProps &props) { return props.routeMode(); }));
    // Only the fields the core's update takes: a change of any other
    // patch field leaves this value alone.
    const models::UpdateParams fromPatch =
        ref.watch(patchClashConfigProvider.select([](const models::ClashConfig &patch) {
            return models::UpdateParams(patch.tun(), patch.mixedPort(), patch.allowLan(), patch.findProcessMode(),
                                        patch.mode(), patch.logLevel(), patch.ipv6(), patch.tcpConcurrent(),
                                        patch.externalController(), patch.unifiedDelay());
        }));
    // The tun settings of the patch are swapped for the ones getRealTun works out for this route
    // mode. A change of route mode can therefore change the update parameters even when the patch
    // stays the same.
    return fromPatch.copyWith({.tun = fromPatch.tun().getRealTun(routeMode)});
                                                         }};

const Derived<models::VM4<std::optional<QString>, std::optional<QString>, std::optional<models::Dns>, bool>>
    needSetupProvider{u"needSetupProvider"_s,
                      [](Ref &ref) {
    const std::optional<QString> profileId = ref.watch(currentProfileIdProvider);
    // The DNS settings count only while they are in force.
    std::optional<models::Dns> dns;
    // The watch on the DNS settings sits inside the branch. While the override is off, the slot
    // stays null and edits to those settings do not count; switching the override on fills the
    // slot, which is itself a change that listeners see.
    if (ref.watch(overrideDnsProvider)) {
        dns = ref.watch(patchClashConfigProvider.select([](const models::ClashConfig &patch) { return patch.dns(); }));
    }
    const bool appendSystemDns = ref.watch(
        networkSettingProvider.select([](const models::NetworkProps &props) { return props.appendSystemDns(); }));
    return models::VM4<std::optional<QString>, std::optional<QString>, std::optional<models::Dns>, bool>(
        profileId, QString(), dns, appendSystemDns);
                      }};

const Derived<models::ProxyState> proxyStateProvider{u"proxyStateProvider"_s,
                                                     [](Ref &ref) {
    // Picks both fields in one selector, so edits to the other network settings, such as the route
    // mode, do not cause a new state.
    const auto network = ref.watch(networkSettingProvider.select([](const models::NetworkProps &props) {
        return models::VM2<bool, ImmutableList<QString>>(props.systemProxy(), props.bypassDomain());
    }));
    return models::ProxyState({.isStart = ref.watch(isRunning()),
                               .systemProxy = network.a(),
                               .bassDomain = network.b(),
                               .port = ref.watch(patchClashConfigProvider.select(
                                   [](const models::ClashConfig &patch) { return patch.mixedPort(); }))});
                                                     }};

const Derived<models::VM2<bool, bool>> autoSetSystemDnsStateProvider{u"autoSetSystemDnsStateProvider"_s,
                                                                     [](Ref &ref) {
    // Both flags are stored in variables before they are combined. Written as a single &&
    // expression, the tun flag would not be watched while nothing is running.
    const bool running = ref.watch(isRunning());
    const bool realTun = ref.watch(realTunEnableProvider);
    // The first part is true only while running with tun in effect; the second is the user's
    // setting and is passed on independently of the first.
    return models::VM2<bool, bool>(running && realTun,
                                   ref.watch(networkSettingProvider.select(
                                       [](const models::NetworkProps &props) { return props.autoSetSystemDns(); })));
                                                                     }};

const Derived<models::VM3<bool, qint64, ProxiesSortType>> needUpdateGroupsProvider{u"needUpdateGroupsProvider"_s,
                                                                                   [](Ref &ref) {
    // The page is reduced to whether it is the proxies page, so moving between two other pages
    // leaves this value unchanged. The sort number and the sort type each change it on their own.
    return models::VM3<bool, qint64, ProxiesSortType>(
        ref.watch(currentPageLabelProvider.select([](PageLabel label) { return label == PageLabel::proxies; })),
        ref.watch(sortNumProvider), ref.watch(proxiesStyleSettingProvider.select([](const models::ProxiesStyle &style) {
            return style.sortType();
        })));
                                                                                   }};

const DerivedFamily<models::SetupState, QString> setupStateProvider{u"setupStateProvider"_s,
                                                                    [](Ref &ref, const QString &profileId) {
    // Watched only to be computed again when they change; the value
    // comes from the configuration the slices mirror.
    using ProfileInputs =
        models::VM3<std::optional<QString>, std::optional<models::DateTime>, std::optional<models::Overwrite>>;
    // Limits the dependency to the three listed fields: a new proxy selection or a folded group in
    // the profile does not cause a new setup state. A missing profile maps to three nulls, so its
    // removal counts as a change.
    ref.watch(profileProvider(profileId).select([](const std::optional<models::Profile> &profile) {
        if (!profile) {
            return ProfileInputs(std::nullopt, std::nullopt, std::nullopt);
        }
        return ProfileInputs(profile->id(), profile->lastUpdateDate(), profile->overwrite());
    }));
    // Watched whether or not the DNS override is on, unlike in needSetupProvider, so an edit made
    // while it is off also leads to a new computation here.
    ref.watch(patchClashConfigProvider.select([](const models::ClashConfig &patch) { return patch.dns(); }));
    ref.watch(overrideDnsProvider);
    ref.watch(scriptsProvider);
    ref.watch(rulesProvider);
    // This is a plain read that registers no dependency. If getSetupState comes to use another
    // part of the configuration, that part needs its own watch above, or this provider would go on
    // returning the old result.
    return core::getSetupState(core::globalState().config(), profileId);
                                                                    }};

// --- Profiles and groups ----------------------------------------------------------

const Derived<std::optional<models::Profile>> currentProfileProvider{
    u"currentProfileProvider"_s, [](Ref &ref) -> std::optional<models::Profile> {
        const std::optional<QString> id = ref.watch(currentProfileIdProvider);
        // Without a current profile the list is not watched at all, so the id has to change before
        // this can yield a profile.
        if (!id) {
            return std::nullopt;
        }
        // The id is captured by value, so the selector holds no reference to the local variable.
        // Selecting the one profile keeps edits to other profiles from reaching the users of this
        // provider.
        return ref.watch(profilesProvider.select([id = *id](const ImmutableList<models::Profile> &profiles) {
            return models::ProfilesExt::getProfile(profiles, id);
        }));
    }};

// Looks a profile up by any id, not just the current one; setupStateProvider depends on it for the
// profile it is asked about. The result is optional, so callers must handle a missing profile.
const DerivedFamily<std::optional<models::Profile>, QString> profileProvider{u"profileProvider"_s,
                                                                             [](Ref &ref, const QString &id) {
    return ref.watch(profilesProvider.select([id](const ImmutableList<models::Profile> &profiles) {
        return models::ProfilesExt::getProfile(profiles, id);
    }));
                                                                             }};

const Derived<models::ImmutableMap<QString, QString>> selectedMapProvider{u"selectedMapProvider"_s,
                                                                          [](Ref &ref) {
    // No current profile gives an empty map, so the lookups built on this one need no separate
    // case for it.
    return ref.watch(currentProfileProvider.select([](const std::optional<models::Profile> &profile) {
        return profile ? profile->selectedMap() : models::ImmutableMap<QString, QString>();
    }));
                                                                          }};

const Derived<models::ImmutableSet<QString>> unfoldSetProvider{u"unfoldSetProvider"_s,
                                                               [](Ref &ref) {
    // As with the selection map, a missing profile becomes an empty set, which the proxies list
    // can use directly.
    return ref.watch(currentProfileProvider.select([](const std::optional<models::Profile> &profile) {
        return profile ? profile->unfoldSet() : models::ImmutableSet<QString>();
    }));
                                                               }};

const Derived<models::GroupsState> currentGroupsStateProvider{u"currentGroupsStateProvider"_s,
                                                              [](Ref &ref) {
    const Mode mode =
        ref.watch(patchClashConfigProvider.select([](const models::ClashConfig &patch) { return patch.mode(); }));
    // Direct mode returns before the groups are watched, so group updates cause no work here until
    // the mode changes.
    if (mode == Mode::direct) {
        return models::GroupsState();
    }
    // The selections are blanked inside the selector, before the comparison with the previous
    // result. When a user picks another proxy, the blanked list stays equal, and the providers
    // that build on this one are not computed again for it.
    const ImmutableList<models::Group> groups = ref.watch(groupsProvider.select(&withoutSelections));
    // Global mode keeps the whole list, including hidden groups and the one named GLOBAL, both of
    // which the loop below leaves out.
    if (mode == Mode::global) {
        return models::GroupsState({.value = groups});
    }
    std::vector<models::Group> kept;
    for (const models::Group &group : groups) {
        // A group that reports no hidden flag is left out as well.
        if (group.hidden() == std::optional<bool>(false) && group.name() != u"GLOBAL"_s) {
            kept.push_back(group);
        }
    }
    return models::GroupsState({.value = ImmutableList<models::Group>(std::move(kept))});
                                                              }};

const DerivedFamily<models::GroupsState, QString> filterGroupsStateProvider{u"filterGroupsStateProvider"_s,
                                                                            [](Ref &ref, const QString &query) {
    const models::GroupsState current = ref.watch(currentGroupsStateProvider);
    // The early return does more than save work: it also keeps groups that have no proxies, which
    // the loop below would drop.
    if (query.isEmpty()) {
        return current;
    }
    // Both sides are lowered before comparing, so the search ignores case: the text "hk" finds a
    // proxy named "HK 01".
    const QString needle = query.toLower();
    std::vector<models::Group> groups;
    for (const models::Group &group : current.value()) {
        std::vector<models::Proxy> proxies;
        for (const models::Proxy &proxy : group.all()) {
            // Only proxy names are searched. A group whose own name matches, but none of whose
            // proxies do, disappears from the result.
            if (proxy.name().toLower().contains(needle)) {
                proxies.push_back(proxy);
            }
        }
        // A group with three proxies of which one matches is kept with that single proxy. A group
        // left with none is dropped, so a search never yields an empty group.
        if (!proxies.empty()) {
            groups.push_back(group.copyWith({.all = ImmutableList<models::Proxy>(std::move(proxies))}));
        }
    }
    return models::GroupsState({.value = ImmutableList<models::Group>(std::move(groups))});
                                                                            }};

// --- Tray, navigation and dashboard -------------------------------------------------

const Derived<models::TrayState> trayStateProvider{u"trayStateProvider"_s,
                                                   [](Ref &ref) {
    // Takes the three patch fields in one selector, so changes to the rest of the patch
    // configuration do not rebuild the tray state through this watch.
    const auto patch = ref.watch(patchClashConfigProvider.select([](const models::ClashConfig &config) {
        return models::VM3<Mode, qint64, bool>(config.mode(), config.mixedPort(), config.tun().enable());
    }));
    const auto app = ref.watch(appSettingProvider.select([](const models::AppSettingProps &props) {
        return models::VM3<bool, std::optional<QString>, bool>(props.autoLaunch(), props.locale(),
                                                               props.showTrayTitle());
    }));
    // The groups arrive with their selections blanked, so the current choices have to be taken
    // from selectedMap. A new choice changes that map, and through it this state.
    return models::TrayState({.mode = patch.a(),
                              .port = patch.b(),
                              .autoLaunch = app.a(),
                              .systemProxy = ref.watch(networkSettingProvider.select(
                                  [](const models::NetworkProps &props) { return props.systemProxy(); })),
                              .tunEnable = patch.c(),
                              .isStart = ref.watch(isRunning()),
                              .locale = app.b(),
                              .brightness = ref.watch(systemBrightnessProvider),
                              .groups = ref.watch(currentGroupsStateProvider).value(),
                              .selectedMap = ref.watch(selectedMapProvider),
                              .showTrayTitle = app.c()});
                                                   }};

const Derived<models::TrayTitleState> trayTitleStateProvider{u"trayTitleStateProvider"_s,
                                                             [](Ref &ref) {
    // Kept apart from trayStateProvider, which watches no traffic: a new traffic sample changes
    // this small state and leaves the larger one alone. trayTitleText turns the result into the
    // text.
    return models::TrayTitleState(
        {.traffic = ref.watch(trafficsProvider.select([](const common::FixedList<models::Traffic> &traffics) {
             // The newest sample is the last one. The empty check is needed because size() - 1 is
             // no valid index in an empty list; a default Traffic takes its place.
             return traffics.isEmpty() ? models::Traffic() : traffics.at(traffics.size() - 1);
         })),
         .showTrayTitle = ref.watch(
             appSettingProvider.select([](const models::AppSettingProps &props) { return props.showTrayTitle(); }))});
                                                             }};

const Derived<models::NavigationItemsState> navigationItemsStateProvider{u"navigationItemsStateProvider"_s,
                                                                         [](Ref &ref) {
    // The value is not used, but the watch makes the items be built again after a change to any
    // app setting.
    ref.watch(appSettingProvider);
    const bool hasProfiles = ref.watch(
        profilesProvider.select([](const ImmutableList<models::Profile> &profiles) { return !profiles.empty(); }));
    const bool hasGroups = ref.watch(
        currentGroupsStateProvider.select([](const models::GroupsState &groups) { return !groups.value().empty(); }));
    // Until initialisation is done, having a profile stands in for having groups. With a profile
    // stored but no groups, the flag is true before initialisation and false after it. Both inputs
    // are already watched above, so either can change the outcome.
    const bool hasProxies = ref.watch(initProvider) ? hasGroups : hasProfiles;
    // The sign-in flag is an input: the referer entry comes and goes
    // with sign-in and sign-out.
    const bool signedIn = ref.watch(loginStateProvider);
    return models::NavigationItemsState({.value = navigationItems(hasProxies, signedIn)});
                                                                         }};

const Derived<models::NavigationItemsState> currentNavigationItemsStateProvider{
    u"currentNavigationItemsStateProvider"_s, [](Ref &ref) {
        // The width is turned into a mode inside the selector, so resizing within one mode does
        // not filter the items again.
        const NavigationItemMode mode = ref.watch(viewWidthProvider.select(&navigationModeForWidth));
        const models::NavigationItemsState all = ref.watch(navigationItemsStateProvider);
        return models::NavigationItemsState({.value = withMode(all.value(), mode)});
    }};

const Derived<models::NavigationState> navigationStateProvider{u"navigationStateProvider"_s,
                                                               [](Ref &ref) {
    const PageLabel page = ref.watch(currentPageLabelProvider);
    const ImmutableList<models::NavigationItem> items = ref.watch(currentNavigationItemsStateProvider).value();
    qint64 index = 0;
    // Searches from the back, so if two items carried the same label the last would win. Counting
    // from size down to 1 and using i - 1 avoids stepping an unsigned index below zero, and an
    // empty list skips the loop.
    for (std::size_t i = items.size(); i > 0; --i) {
        if (items[i - 1].label() == page) {
            index = static_cast<qint64>(i - 1);
            break;
        }
    }
    // When the current page is not among the items, for instance because the present width mode
    // leaves it out, the index stays 0 while pageLabel still names the real page. With an empty
    // list the index is 0 too, so check the list before using it.
    return models::NavigationState({.pageLabel = page,
                                    .navigationItems = items,
                                    .viewMode = ref.watch(viewModeProvider),
                                    .locale = ref.watch(appSettingProvider.select(
                                        [](const models::AppSettingProps &props) { return props.locale(); })),
                                    .currentIndex = index});
                                                               }};

const Derived<models::MoreToolsSelectorState> moreToolsSelectorStateProvider{u"moreToolsSelectorStateProvider"_s,
                                                                             [](Ref &ref) {
    // Watched outside the selector and captured by value. A switch to or from mobile runs the
    // whole body again, which creates a selector with the new flag.
    const bool mobile = ref.watch(viewModeProvider) == ViewMode::mobile;
    return models::MoreToolsSelectorState({.navigationItems = ref.watch(navigationItemsStateProvider.select(
                                               [mobile](const models::NavigationItemsState &state) {
        std::vector<models::NavigationItem> result;
        for (const models::NavigationItem &item : state.value()) {
            const auto &modes = item.modes();
            // An item marked for both more and desktop is listed only in the mobile view; one
            // marked for more but not desktop is listed at any width. The source is the unfiltered
            // list, since currentNavigationItemsStateProvider has already dropped items of other
            // modes.
            if (modes.contains(NavigationItemMode::more) && (!modes.contains(NavigationItemMode::desktop) || mobile)) {
                result.push_back(item);
            }
        }
        return ImmutableList<models::NavigationItem>(std::move(result));
    }))});
                                                                             }};

const Derived<models::DashboardState> dashboardStateProvider{u"dashboardStateProvider"_s,
                                                             [](Ref &ref) {
    // The content width is passed on unrounded, so this state changes with every change of that
    // width. Users that need just the widgets should select them, as checkIpProvider does.
    return models::DashboardState({.dashboardWidgets = ref.watch(appSettingProvider.select(
                                       [](const models::AppSettingProps &props) { return props.dashboardWidgets(); })),
                                   .contentWidth = ref.watch(contentWidthProvider)});
                                                             }};

const Derived<models::VM2<qint64, bool>> checkIpProvider{u"checkIpProvider"_s,
                                                         [](Ref &ref) {
    // The number makes the pair differ whenever it changes, even if the flag does not. The flag is
    // selected from the dashboard state so that mere width changes are filtered out here.
    return models::VM2<qint64, bool>(ref.watch(checkIpNumProvider),
                                     ref.watch(dashboardStateProvider.select([](const models::DashboardState &state) {
                                         return state.dashboardWidgets().contains(DashboardWidget::networkDetection);
                                     })));
                                                         }};

// --- Proxies page -------------------------------------------------------------------

const Derived<qint64> getProxiesColumnsProvider{u"getProxiesColumnsProvider"_s,
                                                [](Ref &ref) {
    const double width = ref.watch(contentWidthProvider);
    const ProxiesLayout layout =
        ref.watch(proxiesStyleSettingProvider.select([](const models::ProxiesStyle &style) { return style.layout(); }));
    // A width that is not a number gives the minimum.
    const double fitting = std::ceil(width / proxyColumnWidth);
    // The comparison comes before the cast because converting a double that is not a number to an
    // integer is undefined; such a value fails the test and takes the 2. Negative and very small
    // widths end up at 2 as well.
    const qint64 columns = fitting >= 2 ? static_cast<qint64>(fitting) : 2;
    // The layout shifts the count by one after the minimum is applied. A width of 900 gives 900 /
    // 250 = 3.6, rounded up to 4: loose shows 3, standard 4, tight 5. A width of 200 gives the
    // minimum of 2, so loose goes down to 1 and tight up to 3, and the result is never below 1.
    switch (layout) {
    case ProxiesLayout::loose:
        return columns - 1;
    case ProxiesLayout::tight:
        return columns + 1;
    case ProxiesLayout::standard:
        break;
    }
    return columns;
                                                }};

const Derived<models::ProxiesListState> proxiesListStateProvider{u"proxiesListStateProvider"_s,
                                                                 [](Ref &ref) {
    // Uses the same filtered groups and column count as proxiesTabStateProvider, so both forms of
    // the page show the same search result. This one adds the unfolded groups, the other the
    // current group name.
    return models::ProxiesListState({.groups = proxiesPageGroups(ref),
                                     .currentUnfoldSet = ref.watch(unfoldSetProvider),
                                     .proxyCardType = ref.watch(proxiesStyleSettingProvider.select(
                                         [](const models::ProxiesStyle &style) { return style.cardType(); })),
                                     .columns = ref.watch(getProxiesColumnsProvider)});
                                                                 }};

const Derived<models::ProxiesTabState> proxiesTabStateProvider{u"proxiesTabStateProvider"_s,
                                                               [](Ref &ref) {
    return models::ProxiesTabState({.groups = proxiesPageGroups(ref),
                                    .currentGroupName = ref.watch(currentProfileProvider.select(
                                        [](const std::optional<models::Profile> &profile) -> std::optional<QString> {
                                            // The stored name is not compared with the groups
                                            // above. A search can filter that group out, so a
                                            // reader must be ready for a name that is not in the
                                            // list.
                                            return profile ? profile->currentGroupName() : std::nullopt;
                                        })),
                                    .proxyCardType = ref.watch(proxiesStyleSettingProvider.select(
                                        [](const models::ProxiesStyle &style) { return style.cardType(); })),
                                    .columns = ref.watch(getProxiesColumnsProvider)});
                                                               }};

const Derived<models::VM2<ImmutableList<QString>, std::optional<QString>>> proxiesTabControllerStateProvider{
    u"proxiesTabControllerStateProvider"_s, [](Ref &ref) {
        // Reduces the tab state to the group names, in tab order, and the current one. Changes to
        // the card type, the column count or the proxies inside a group therefore do not reach
        // users of this value.
        return ref.watch(proxiesTabStateProvider.select([](const models::ProxiesTabState &state) {
            std::vector<QString> names;
            names.reserve(state.groups().size());
            for (const models::Group &group : state.groups()) {
                names.push_back(group.name());
            }
            return models::VM2<ImmutableList<QString>, std::optional<QString>>(ImmutableList<QString>(std::move(names)),
                                                                               state.currentGroupName());
        }));
    }};

const DerivedFamily<std::optional<QString>, QString> getProxyNameProvider{u"getProxyNameProvider"_s,
                                                                          [](Ref &ref, const QString &groupName) {
    // Selects one entry, so a choice made in another group leaves this value unchanged.
    return ref.watch(selectedMapProvider.select(
        [groupName](const models::ImmutableMap<QString, QString> &map) { return map.value(groupName); }));
                                                                          }};

const DerivedFamily<std::optional<QString>, QString> getSelectedProxyNameProvider{
    u"getSelectedProxyNameProvider"_s, [](Ref &ref, const QString &groupName) -> std::optional<QString> {
        const std::optional<QString> stored = ref.watch(getProxyNameProvider(groupName));
        // Looked up in the unfiltered groups, so the answer depends neither on the mode nor on the
        // search text, and the group still carries its own selection.
        const std::optional<models::Group> group =
            ref.watch(groupsProvider.select([groupName](const ImmutableList<models::Group> &groups) {
                return models::GroupsExt::getGroup(groups, groupName);
            }));
        // The group must exist: a stored choice for a group that is no longer in the list gives
        // null instead of the old name.
        if (!group) {
            return std::nullopt;
        }
        // The stored choice is handed to the group, which settles the final name; having no stored
        // choice is passed as an empty string.
        return group->getCurrentSelectedName(stored.value_or(QString()));
    }};

const DerivedFamily<models::SelectedProxyState, QString> realSelectedProxyStateProvider{
    u"realSelectedProxyStateProvider"_s, [](Ref &ref, const QString &proxyName) {
        // Both inputs are watched whole, without a selector, because the computation receives all
        // the groups and the full selection map. Any change in either one runs it again.
        const ImmutableList<models::Group> groups = ref.watch(groupsProvider);
        return models::computeRealSelectedProxyState(proxyName, groups, ref.watch(selectedMapProvider));
    }};

const DerivedFamily<QString, std::optional<QString>> getRealTestUrlProvider{
    u"getRealTestUrlProvider"_s,
    [](Ref &ref, const std::optional<QString> &testUrl) {
    // Null and an empty string are treated alike. With a usable URL the app setting is not
    // watched, so changing the default test URL affects only the callers that rely on it.
    if (testUrl && !testUrl->isEmpty()) {
        return *testUrl;
    }
    return ref.watch(appSettingProvider.select([](const models::AppSettingProps &props) { return props.testUrl(); }));
    }};

const DerivedFamily<std::optional<qint64>, GetDelayArgs> getDelayProvider{u"getDelayProvider"_s,
                                                                          [](Ref &ref, const GetDelayArgs &args) {
    const QString realTestUrl = ref.watch(getRealTestUrlProvider(args.testUrl));
    const models::SelectedProxyState selected = ref.watch(realSelectedProxyStateProvider(args.proxyName));
    // The URL is chosen in three steps: the one from the resolved selection, then the one in the
    // arguments, then the app setting. The last two are already merged in realTestUrl. An empty
    // string counts as absent at each step.
    const QString url = selected.testUrl() && !selected.testUrl()->isEmpty() ? *selected.testUrl() : realTestUrl;
    // Only the one entry: another proxy's result does not reach here.
    return ref.watch(delayDataSourceProvider.select(
        [url, name = selected.proxyName()](const models::DelayMap &delays) -> std::optional<qint64> {
            // Delays are stored by test URL first and proxy name second, and the name used is the
            // resolved one, not the one in the arguments. Null covers three cases alike: no entry
            // for the URL, none for the name, or an entry whose own value is null.
            const auto *inner = delays.find(url);
            const std::optional<qint64> *delay = inner ? inner->find(name) : nullptr;
            return delay ? *delay : std::nullopt;
        }));
                                                                          }};

const DerivedFamily<QString, models::Proxy> getProxyDescProvider{
    u"getProxyDescProvider"_s, [](Ref &ref, const models::Proxy &proxy) -> QString {
        // Ordinary proxies return here without a single watch, so their description depends on
        // nothing but the argument.
        if (!isGroupType(proxy.type())) {
            return proxy.type();
        }
        // The type alone is not enough: a group with that name must exist too. Only its existence
        // is selected, so changes inside the groups do not alter this flag.
        const bool isGroup =
            ref.watch(groupsProvider.select([name = proxy.name()](const ImmutableList<models::Group> &groups) {
                return models::GroupsExt::getGroup(groups, name).has_value();
            }));
        if (!isGroup) {
            return proxy.type();
        }
        const QString real = ref.watch(realSelectedProxyStateProvider(proxy.name())).proxyName();
        // A type X whose selection resolves to "HK 01" gives "X(HK 01)"; when no name is resolved
        // the result is "X(*)".
        return proxy.type() + u'(' + (real.isEmpty() ? u"*"_s : real) + u')';
    }};

// --- Theme ------------------------------------------------------------------------------

namespace {

using SchemeSettings = models::VM2<std::optional<qint64>, DynamicSchemeVariant>;

// Shared by genColorSchemeProvider and prefetchGenColorScheme, so both derive a scheme from the
// same two theme fields. A field that is to influence the scheme has to be added here to reach
// both.
SchemeSettings schemeSettingsOf(const models::ThemeProps &props)
{
    return SchemeSettings(props.primaryColor(), props.schemeVariant());
}

theme::SeedSources seedSourcesOf(const SchemeSettings &settings, const GenColorSchemeArgs &args)
{
    // The primary colour is stored as a 64-bit integer and converted to Argb here. Null is kept as
    // null instead of becoming 0, because 0 would be a colour value like any other.
    return theme::SeedSources{.color = args.color,
                              .ignoreConfig = args.ignoreConfig,
                              .themePrimaryColor =
                                  settings.a() ? std::optional<theme::Argb>(static_cast<theme::Argb>(*settings.a()))
                                               : std::nullopt,
                              .system = systemDynamicColor()};
}

theme::SchemeVariant schemeVariantOf(const SchemeSettings &settings)
{
    // The two enums are linked by the names of their values, so renaming one on either side breaks
    // the match. A name that is not found falls back to tonalSpot without any report.
    return theme::schemeVariantFromName(enumNameView(settings.b())).value_or(theme::SchemeVariant::tonalSpot);
}

} // namespace

const DerivedFamily<theme::ColorScheme, GenColorSchemeArgs> genColorSchemeProvider{
    u"genColorSchemeProvider"_s, [](Ref &ref, const GenColorSchemeArgs &args) {
        // Only the primary colour and the variant are selected, so a change of text scale, for
        // example, does not generate the scheme again.
        const SchemeSettings settings = ref.watch(
            themeSettingProvider.select([](const models::ThemeProps &props) { return schemeSettingsOf(props); }));
        // The system colours enter through seedSourcesOf and are not watched, so they take part as
        // they are when this line runs.
        return theme::genColorScheme(args.brightness, seedSourcesOf(settings, args), schemeVariantOf(settings));
    }};

void prefetchGenColorScheme(ProviderContainer &container, const GenColorSchemeArgs &args)
{
    // Uses read instead of watch: there is no provider body to run again here, so the settings are
    // taken once as they stand. A later change of theme needs another call to prefetch the new
    // scheme.
    const SchemeSettings settings = schemeSettingsOf(container.read(themeSettingProvider));
    // The arguments are built by the same helpers as in genColorSchemeProvider. This must stay so,
    // since the prefetched scheme is of use only if the provider later asks for exactly the same
    // inputs.
    theme::prefetchGenColorScheme(args.brightness, seedSourcesOf(settings, args), schemeVariantOf(settings));
}

} // namespace providers
