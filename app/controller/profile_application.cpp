// Profile application: the configuration set up in the core with the TUN
// authorisation and the DIRECT rules in front, then the groups and the
// providers fetched again; and the current profile's view of the groups.
#include <exception>

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/future_ext.h"
#include "common/kestrix_http_overrides.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/config_answer.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "core/profile_extension.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

using controller_parts::state;

// The silence flag is captured by value because the call runs later. Nobody awaits the detached
// run, so safeRun is there to take its failure.
void AppController::applyProfileDebounce(bool silence)
{
    common::debouncer().call(FunctionTag::applyProfile, [this, silence] {
        common::detach(safeRun([this, silence] { return applyProfile(silence); }));
    });
}

// A silent apply awaits the steps directly, so what they throw goes to the caller and the IP check
// below is skipped. Otherwise safeRun stands between them and the loading state is asked for.
QCoro::Task<void> AppController::applyProfile(bool silence)
{
    if (silence) {
        auto steps = _applySteps();
        co_await std::move(steps);
    } else {
        auto steps = safeRun([this] { return _applySteps(); }, {.needLoading = true});
        co_await std::move(steps);
    }
    addCheckIpNumDebounce();
}

// The order matters: groups and providers are read back from the core, so fetching them before the
// setup would show those of the previous configuration. A failed setup is taken by the safeRun in
// setupClashConfig, and the two fetches still follow.
QCoro::Task<void> AppController::_applySteps()
{
    auto setup = setupClashConfig();
    co_await std::move(setup);
    auto groups = updateGroups();
    co_await std::move(groups);
    auto providers = updateProviders();
    co_await std::move(providers);
}

QCoro::Task<void> AppController::setupClashConfig()
{
    auto setup = safeRun([this] { return _setupClashConfig(); }, {.needLoading = true});
    co_await std::move(setup);
}

QCoro::Task<void> AppController::_setupClashConfig()
{
    // Having no current profile does not end the setup; it merely skips the file check.
    if (const std::optional<models::Profile> profile = _currentProfile()) {
        // A missing file is downloaded, and what came is stored before the
        // setup state is read, so the next start does not download again.
        auto check = _options.checkAndUpdateProfile ? _options.checkAndUpdateProfile(*profile)
                                                    : core::ProfileExtension::checkAndUpdate(*profile);
        if (const std::optional<models::Profile> downloaded = co_await std::move(check)) {
            _storeDownloaded(*downloaded);
        }
    }
    // Copied after the possible download, so settings changed while it ran are included. From here
    // on the same copy is used, whatever changes during the awaits below.
    const models::ClashConfig patch = state().config().patchClashConfig();
    auto authorization = _tunAuthorization.request(patch.tun().enable());
    if (co_await std::move(authorization) == ApplyOutcome::dropped) {
        // The core is being restarted after a granted authorisation; the
        // restart applies the profile again.
        co_return;
    }
    // Read after the authorisation, because the wish and the effective state can differ: with TUN
    // on in the patch and realTunEnable false, the core is given TUN off while the stored setting
    // stays on.
    const bool realTunEnable = state().appState().realTunEnable();

    // The DIRECT rules of the account and update hosts come before every
    // other rule; the patch's own rules follow.
    std::vector<QString> rules;
    // Clash rules are matched from the top and the first match wins, so a user rule sending
    // everything to a proxy cannot catch these hosts.
    for (const QString &rule : _authBypassRuleStrings()) {
        rules.push_back(rule);
    }
    for (const QString &rule : patch.rule()) {
        rules.push_back(rule);
    }
    // A separate copy for the core: the added rules and the effective TUN value do not find their
    // way into the user's saved settings.
    const models::ClashConfig effective = patch.copyWith({
        .tun = patch.tun().copyWith({.enable = realTunEnable}),
        .rule = models::ImmutableList<QString>(std::move(rules)),
    });

    // Taken before the core is asked and recorded unchanged afterwards. Reading it again after the
    // await could record a state the core was never given.
    const models::SetupState setup = _currentSetupState();
    auto generation = _generator.setupConfig(effective, setup);
    if (const core::ConfigAnswer answer = co_await std::move(generation); !answer.isAccepted()) {
        throw common::Error(answer.refusal());
    }
    // Recorded only once the core runs this configuration, so that a failed
    // apply is made again at the next start.
    state().setLastSetupState(setup);
}

QStringList AppController::_authBypassRuleStrings() const
{
    QStringList hosts;
    // Takes full addresses and bare values alike through extractHost. Values without a host are
    // skipped, and a host present in several sources is listed once, at its first place.
    const auto add = [&hosts](const QString &value) {
        const QString host = common::KestrixHttpOverrides::extractHost(value);
        if (!host.isEmpty() && !hosts.contains(host)) {
            hosts.append(host);
        }
    };
    if (_options.builtInPanelAddresses) {
        for (const QString &address : _options.builtInPanelAddresses()) {
            add(address);
        }
    }
    add(state().panelBaseUrl());
    for (const QString &host : common::KestrixHttpOverrides::updateDownloadHosts()) {
        add(host);
    }
    // Duplicates are removed again on the finished rules, as the check above compares hosts, not
    // the rule strings made from them.
    QStringList rules = common::KestrixHttpOverrides::bypassRuleStrings(hosts);
    rules.removeDuplicates();
    return rules;
}

// All inputs are read before the first suspension and captured by value, so each attempt of the
// retry asks with the same test address, delays, selection and sort order.
QCoro::Task<void> AppController::updateGroups()
{
    common::commonPrint().log(u"updateGroups"_s);
    const models::Config &config = state().config();
    const ProxiesSortType sortType = config.proxiesStyle().sortType();
    const models::DelayMap delayMap = state().appState().delayMap();
    const QString testUrl = config.appSetting().testUrl();
    const std::optional<models::Profile> profile = _currentProfile();
    // Without a current profile the selection is empty and the groups are still fetched.
    const models::SelectedMap selectedMap = profile ? profile->selectedMap() : models::SelectedMap();

    models::ImmutableList<models::Group> groups;
    try {
        // The second function tells retry which answer is not good enough: an empty list, not just
        // an exception.
        auto fetch = common::retry(
            [testUrl, delayMap, selectedMap, sortType] {
            return core::coreController().getProxiesGroups(testUrl, delayMap, selectedMap, sortType);
            },
            [](models::ImmutableList<models::Group> list) { return list.empty(); });
        groups = co_await std::move(fetch);
    } catch (const std::exception &error) {
        // No groups rather than stale ones.
        common::commonPrint().log(u"updateGroups failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    providers::notifier(providers::groupsProvider)->setValue(std::move(groups));
}

void AppController::updateGroupsDebounce()
{
    common::debouncer().call(FunctionTag::updateGroups, [this] { common::detach(updateGroups()); });
}

QCoro::Task<void> AppController::updateProviders()
{
    // Unlike updateGroups, a failure here is not caught: it goes to the caller and the providers
    // shown before stay.
    auto fetch = core::coreController().getExternalProviders();
    models::ImmutableList<models::ExternalProvider> list = co_await std::move(fetch);
    providers::notifier(providers::providersProvider)->setValue(std::move(list));
}

void AppController::updateCurrentGroupName(const QString &groupName)
{
    const std::optional<models::Profile> profile = _currentProfile();
    // An unchanged name is not written again. A profile with no group name yet differs from any
    // given name, so its first one is stored.
    if (!profile || profile->currentGroupName() == groupName) {
        return;
    }
    setProfile(profile->copyWith({.currentGroupName = groupName}));
}

void AppController::updateCurrentUnfoldSet(const models::ImmutableSet<QString> &unfoldSet)
{
    const std::optional<models::Profile> profile = _currentProfile();
    if (!profile) {
        return;
    }
    setProfile(profile->copyWith({.unfoldSet = unfoldSet}));
}

// addProfile stores new profiles through the same notifier call, so passing a profile deleted
// meanwhile may add it again. Callers should start from the stored profile, as _storeDownloaded
// does.
void AppController::setProfile(const models::Profile &profile)
{
    providers::notifier(providers::profilesProvider)->setProfile(profile);
}

models::ImmutableList<models::Group> AppController::getCurrentGroups() const
{
    return providers::read(providers::currentGroupsStateProvider).value();
}

std::optional<QString> AppController::getCurrentGroupName() const
{
    const std::optional<models::Profile> profile = _currentProfile();
    // Empty in two cases: there is no current profile, or it has no group chosen.
    return profile ? profile->currentGroupName() : std::nullopt;
}

std::optional<QString> AppController::getSelectedProxyName(const QString &groupName) const
{
    return providers::read(providers::getSelectedProxyNameProvider(groupName));
}

qint64 AppController::getProxiesColumns() const
{
    return providers::read(providers::getProxiesColumnsProvider);
}

void AppController::addSortNum()
{
    providers::notifier(providers::sortNumProvider)->add();
}

} // namespace app
