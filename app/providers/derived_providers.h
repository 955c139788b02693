#pragma once

// The derived states: read-only values computed from the slices and from
// each other, recomputed only when a watched input (or the watched part of
// it) really changed, and telling their watchers only of a value unequal to
// the previous one. Families give one state per argument; equal arguments
// share one state.

#include <cstddef>
#include <optional>

#include <QtCore/QString>

#include "common/scoped_hook.h"
#include "common/theme/color_scheme.h"
#include "common/theme/system_color.h"
#include "models/common.h"
#include "models/config.h"
#include "models/core.h"
#include "models/selector.h"
#include "providers/providers.h"
#include "qel_export.h"

namespace providers {

// The argument of getDelayProvider.
struct GetDelayArgs
{
    QString proxyName;
    std::optional<QString> testUrl;

    friend bool operator==(const GetDelayArgs &, const GetDelayArgs &) = default;
    [[nodiscard]] std::size_t hash() const;
    // "(proxyName: HK, testUrl: null)"
    [[nodiscard]] QString toString() const;
};

// The argument of genColorSchemeProvider.
struct GenColorSchemeArgs
{
    theme::Brightness brightness = theme::Brightness::light;
    std::optional<theme::Argb> color;
    bool ignoreConfig = false;

    friend bool operator==(const GenColorSchemeArgs &, const GenColorSchemeArgs &) = default;
    [[nodiscard]] std::size_t hash() const;
    // "(brightness: light, color: null, ignoreConfig: false)"
    [[nodiscard]] QString toString() const;
};

// The system colours read once at start: where a colour scheme takes its
// seed when neither the caller nor the theme settings give one. None until
// a ScopedSystemDynamicColor installs them for its lifetime.
[[nodiscard]] const theme::SystemDynamicColor &systemDynamicColor();
class ScopedSystemDynamicColor : common::ScopedHook<theme::SystemDynamicColor>
{
public:
    explicit ScopedSystemDynamicColor(theme::SystemDynamicColor colors);
};

// --- Window size and layout --------------------------------------------------

// The width of the window content.
extern const Derived<double> viewWidthProvider;
// The view width less the navigation side bar.
extern const Derived<double> contentWidthProvider;
// Mobile up to 600, laptop up to 840, desktop above (and for NaN).
extern const Derived<ViewMode> viewModeProvider;
extern const Derived<bool> isMobileViewProvider;
// Where the status messages start: 84 on macOS 11 or later in the mobile
// view (below the window header), 56 otherwise.
extern const Derived<double> overlayTopOffsetProvider;
// The width and the text scale, for the layout to be measured again.
extern const Derived<models::VM2<double, models::TextScale>> layoutChangeProvider;

// --- Run state, configuration and system effects --------------------------------

// The proxy runs: a running time is set.
extern const Derived<bool> isStartProvider;
// The runtime parameters of the core, from the patch and the route mode.
extern const Derived<models::UpdateParams> updateParamsProvider;
// (current profile id, the empty text, the patch's DNS while DNS override is
// on, append system DNS): a change applies the profile again.
extern const Derived<models::VM4<std::optional<QString>, std::optional<QString>, std::optional<models::Dns>, bool>>
    needSetupProvider;
// What the system proxy must be.
extern const Derived<models::ProxyState> proxyStateProvider;
// (running with a real TUN, automatic system DNS).
extern const Derived<models::VM2<bool, bool>> autoSetSystemDnsStateProvider;
// (proxies page shown, re-sort counter, sort type).
extern const Derived<models::VM3<bool, qint64, ProxiesSortType>> needUpdateGroupsProvider;
// The setup inputs of a profile, by profile id.
extern const DerivedFamily<models::SetupState, QString> setupStateProvider;

// --- Profiles and groups ----------------------------------------------------------

extern const Derived<std::optional<models::Profile>> currentProfileProvider;
extern const DerivedFamily<std::optional<models::Profile>, QString> profileProvider;
// The current profile's stored choices per group; empty without a profile.
extern const Derived<models::ImmutableMap<QString, QString>> selectedMapProvider;
// The current profile's unfolded groups; empty without a profile.
extern const Derived<models::ImmutableSet<QString>> unfoldSetProvider;
// The groups of the outbound mode, with every current selection blanked, so
// that a selection moving alone gives an equal value.
extern const Derived<models::GroupsState> currentGroupsStateProvider;
// The current groups narrowed to proxies whose name contains the search text.
extern const DerivedFamily<models::GroupsState, QString> filterGroupsStateProvider;

// --- Tray, navigation and dashboard -------------------------------------------------

extern const Derived<models::TrayState> trayStateProvider;
extern const Derived<models::TrayTitleState> trayTitleStateProvider;
// The status-bar title of a title state: the two lines of upload and
// download speed, or the empty text while the title is switched off.
[[nodiscard]] QString trayTitleText(const models::TrayTitleState &state);
// Every navigation entry for the state: proxies available, signed in.
extern QEL_EXPORT const Derived<models::NavigationItemsState> navigationItemsStateProvider;
// The entries offered in the current navigation mode.
extern const Derived<models::NavigationItemsState> currentNavigationItemsStateProvider;
extern const Derived<models::NavigationState> navigationStateProvider;
extern const Derived<models::MoreToolsSelectorState> moreToolsSelectorStateProvider;
extern const Derived<models::DashboardState> dashboardStateProvider;
// (IP-check counter, network detection card shown).
extern const Derived<models::VM2<qint64, bool>> checkIpProvider;

// --- Proxies page -------------------------------------------------------------------

extern const Derived<qint64> getProxiesColumnsProvider;
extern const Derived<models::ProxiesListState> proxiesListStateProvider;
extern const Derived<models::ProxiesTabState> proxiesTabStateProvider;
// (tab names in order, the chosen tab).
extern const Derived<models::VM2<models::ImmutableList<QString>, std::optional<QString>>>
    proxiesTabControllerStateProvider;
// The stored choice of a group in the current profile.
extern QEL_EXPORT const DerivedFamily<std::optional<QString>, QString> getProxyNameProvider;
// The effective selection of a group; none for a group the core does not report.
extern const DerivedFamily<std::optional<QString>, QString> getSelectedProxyNameProvider;
// The proxy really used behind a name, through nested groups.
extern const DerivedFamily<models::SelectedProxyState, QString> realSelectedProxyStateProvider;
// The given test URL when not empty, else the settings' test URL.
extern const DerivedFamily<QString, std::optional<QString>> getRealTestUrlProvider;
// The delay of the proxy a name really uses, under the test URL of the
// innermost group crossed, else the real test URL.
extern const DerivedFamily<std::optional<qint64>, GetDelayArgs> getDelayProvider;
// "URLTest(HK-01)" for a group, the type for any other proxy.
extern const DerivedFamily<QString, models::Proxy> getProxyDescProvider;

// --- Theme ------------------------------------------------------------------------------

extern const DerivedFamily<theme::ColorScheme, GenColorSchemeArgs> genColorSchemeProvider;
// Starts making genColorSchemeProvider's scheme for these arguments and the
// current theme settings on a worker thread, so that the provider's first
// read finds it made.
void prefetchGenColorScheme(ProviderContainer &container, const GenColorSchemeArgs &args);

} // namespace providers
