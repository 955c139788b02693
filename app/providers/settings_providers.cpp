/*
 * Ties the settings slices to fields of Config and implements the edits of the profile and script
 * lists. Each constructor hands its base two functions: one reads a field from a Config, the other
 * wraps a new value in a ConfigChanges. A new notifier takes its first value through the reader. A
 * later write on an attached notifier passes the change test, goes out through the writer and only
 * then reaches watchers. List edits work on a copy and store it as a whole new list. The provider
 * constants at the end make the notifiers on demand.
 */
#include "settings_providers.h"

#include <vector>

#include "common/utils.h"

using namespace Qt::StringLiterals;

namespace providers {

using models::Config;
using models::ConfigChanges;

// Both functions must name the same field. Otherwise writes would land in one field while the next
// notifier starts from another.
AppSetting::AppSetting()
    : RecordSlice(configMirror<models::AppSettingProps>([](const Config &config) { return config.appSetting(); },
                                                        [](const models::AppSettingProps &value) {
    return ConfigChanges{.appSetting = value};
      }))
{ }

WindowSetting::WindowSetting()
    : RecordSlice(configMirror<models::WindowProps>([](const Config &config) { return config.windowProps(); },
                                                    [](const models::WindowProps &value) {
    return ConfigChanges{.windowProps = value};
      }))
{ }

VpnSetting::VpnSetting()
    : RecordSlice(
        configMirror<models::VpnProps>([](const Config &config) { return config.vpnProps(); },
                                       [](const models::VpnProps &value) { return ConfigChanges{.vpnProps = value}; }))
{ }

NetworkSetting::NetworkSetting()
    : RecordSlice(configMirror<models::NetworkProps>([](const Config &config) { return config.networkProps(); },
                                                     [](const models::NetworkProps &value) {
    return ConfigChanges{.networkProps = value};
      }))
{ }

ThemeSetting::ThemeSetting()
    : RecordSlice(configMirror<models::ThemeProps>([](const Config &config) { return config.themeProps(); },
                                                   [](const models::ThemeProps &value) {
    return ConfigChanges{.themeProps = value};
      }))
{ }

ProxiesStyleSetting::ProxiesStyleSetting()
    : RecordSlice(configMirror<models::ProxiesStyle>([](const Config &config) { return config.proxiesStyle(); },
                                                     [](const models::ProxiesStyle &value) {
    return ConfigChanges{.proxiesStyle = value};
      }))
{ }

// Derives from MirroredSlice rather than RecordSlice because its updateState() accepts a builder
// that may return no record.
PatchClashConfig::PatchClashConfig()
    : MirroredSlice(configMirror<models::ClashConfig>([](const Config &config) { return config.patchClashConfig(); },
                                                      [](const models::ClashConfig &value) {
    return ConfigChanges{.patchClashConfig = value};
      }))
{ }

Profiles::Profiles()
    : CollectionSlice(configMirror<models::ImmutableList<models::Profile>>(
        [](const Config &config) { return config.profiles(); },
        [](const models::ImmutableList<models::Profile> &value) { return ConfigChanges{.profiles = value}; }))
{ }

// Tries labels until no other profile carries the candidate. With "work" and "work(1)" held by
// others, "work" goes through "work(1)" and ends as "work(2)". The loop ends only because
// getOverwriteLabel() keeps producing new labels.
std::optional<QString> Profiles::_getLabel(const std::optional<QString> &label, const QString &id) const
{
    const models::ImmutableList<models::Profile> profiles = state();
    std::optional<QString> result = label;
    while (true) {
        // The id stands in for a missing label only for the test.
        const QString candidate = result.value_or(id);
        bool taken = false;
        for (const models::Profile &profile : profiles) {
            // The profile's own entry is skipped, so saving it again under an unchanged label
            // doesn't rename it. Entries without a label never match.
            if (profile.id() != id && profile.label() == candidate) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            // Returns the result, not the candidate: a profile without a label stays without one
            // unless another profile's label equals its id.
            return result;
        }
        result = common::Utils::getOverwriteLabel(candidate);
    }
}

void Profiles::setProfile(const models::Profile &profile)
{
    std::vector<models::Profile> profiles = state().toVector();
    // The label is settled against the list as it stands before the edit, since _getLabel() reads
    // state() and not the local copy.
    const models::Profile stored =
        profile.copyWith({.label = _getLabel(profile.label(), profile.id()), .isUpdating = false});
    bool replaced = false;
    for (models::Profile &existing : profiles) {
        if (existing.id() == profile.id()) {
            // Overwriting in place keeps the profile's position in the list. Only the first entry
            // with the id is replaced.
            existing = stored;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        profiles.push_back(stored);
    }
    setValue(models::ImmutableList<models::Profile>(std::move(profiles)));
}

// Drops every profile with the id and keeps the order of the rest. The current profile id is a
// separate slice and isn't changed here.
void Profiles::deleteProfileById(const QString &id)
{
    std::vector<models::Profile> kept;
    for (const models::Profile &profile : state()) {
        if (profile.id() != id) {
            kept.push_back(profile);
        }
    }
    setValue(models::ImmutableList<models::Profile>(std::move(kept)));
}

// An empty optional is an ordinary value of this slice: storing it takes the same path through
// change test and mirror write as storing an id.
CurrentProfileId::CurrentProfileId()
    : MirroredSlice(configMirror<std::optional<QString>>([](const Config &config) { return config.currentProfileId(); },
                                                         [](const std::optional<QString> &value) {
    return ConfigChanges{.currentProfileId = value};
      }))
{ }

AppDAVSetting::AppDAVSetting()
    : MirroredSlice(configMirror<std::optional<models::DAV>>([](const Config &config) { return config.dav(); },
                                                             [](const std::optional<models::DAV> &value) {
    return ConfigChanges{.dav = value};
      }))
{ }

OverrideDns::OverrideDns()
    : MirroredSlice(configMirror<bool>([](const Config &config) { return config.overrideDns(); },
                                       [](const bool &value) { return ConfigChanges{.overrideDns = value}; }))
{ }

HotKeyActions::HotKeyActions()
    : CollectionSlice(configMirror<models::ImmutableList<models::HotKeyAction>>(
        [](const Config &config) { return config.hotKeyActions(); },
        [](const models::ImmutableList<models::HotKeyAction> &value) { return ConfigChanges{.hotKeyActions = value}; }))
{ }

Scripts::Scripts()
    : CollectionSlice(configMirror<models::ImmutableList<models::Script>>(
        [](const Config &config) { return config.scripts(); },
        [](const models::ImmutableList<models::Script> &value) { return ConfigChanges{.scripts = value}; }))
{ }

// Unlike setProfile(), this stores the script exactly as given, so two scripts with different ids
// may share a label. A caller that wants unique labels can ask isExits() first.
void Scripts::setScript(const models::Script &script)
{
    std::vector<models::Script> scripts = state().toVector();
    bool replaced = false;
    for (models::Script &existing : scripts) {
        if (existing.id() == script.id()) {
            existing = script;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        scripts.push_back(script);
    }
    setValue(models::ImmutableList<models::Script>(std::move(scripts)));
}

void Scripts::del(const QString &id)
{
    std::vector<models::Script> scripts = state().toVector();
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        if (it->id() == id) {
            // Erasing invalidates the iterator, so the loop has to stop right here. Later entries
            // with the same id stay.
            scripts.erase(it);
            break;
        }
    }
    // On a disposed notifier setState() writes just the mirror, as setValue() does, so the removal
    // is kept even when nothing watches the slice.
    setState(models::ImmutableList<models::Script>(std::move(scripts)));
}

// The comparison is case-sensitive, and no script is exempt: when one is being edited, its own
// stored label counts as a match too.
bool Scripts::isExits(const QString &label) const
{
    for (const models::Script &script : state()) {
        if (script.label() == label) {
            return true;
        }
    }
    return false;
}

Rules::Rules()
    : CollectionSlice(configMirror<models::ImmutableList<models::Rule>>(
        [](const Config &config) { return config.rules(); },
        [](const models::ImmutableList<models::Rule> &value) { return ConfigChanges{.rules = value}; }))
{ }

// Containers look a node up by the address of its provider object, so each slice needs exactly one
// such object. Construction only stores the name and a factory that default-constructs the
// notifier, which is why the slice constructors take no arguments. Config is read later, when
// resolve() builds a node. Initializers of static objects in other translation units must not rely
// on these constants, as the order between units is not fixed.
const SliceProvider<AppSetting> appSettingProvider{u"appSettingProvider"_s};
const SliceProvider<WindowSetting> windowSettingProvider{u"windowSettingProvider"_s};
const SliceProvider<VpnSetting> vpnSettingProvider{u"vpnSettingProvider"_s};
const SliceProvider<NetworkSetting> networkSettingProvider{u"networkSettingProvider"_s};
const SliceProvider<ThemeSetting> themeSettingProvider{u"themeSettingProvider"_s};
const SliceProvider<Profiles> profilesProvider{u"profilesProvider"_s};
const SliceProvider<CurrentProfileId> currentProfileIdProvider{u"currentProfileIdProvider"_s};
const SliceProvider<AppDAVSetting> appDAVSettingProvider{u"appDAVSettingProvider"_s};
const SliceProvider<OverrideDns> overrideDnsProvider{u"overrideDnsProvider"_s};
const SliceProvider<HotKeyActions> hotKeyActionsProvider{u"hotKeyActionsProvider"_s};
const SliceProvider<ProxiesStyleSetting> proxiesStyleSettingProvider{u"proxiesStyleSettingProvider"_s};
const SliceProvider<Scripts> scriptsProvider{u"scriptsProvider"_s};
const SliceProvider<Rules> rulesProvider{u"rulesProvider"_s};
// Like the others, this uses the default lifetime, whileWatched: once unwatched, the node may go,
// and the value lives on in the mirror for the next notifier.
const SliceProvider<PatchClashConfig> patchClashConfigProvider{u"patchClashConfigProvider"_s};

} // namespace providers
