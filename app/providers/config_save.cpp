/*
 * Gathers the settings slices into one config and uses changes in it as the signal to write the
 * preferences. ConfigSaveListener listens to the gathered config and calls the save request it was
 * given. savePreferencesDebounce puts a save behind a delay, and savePreferences does the write.
 * The gathered config only signals that something changed: what gets written is read from the
 * global state when the save runs.
 */
#include "config_save.h"

#include <exception>
#include <optional>
#include <utility>

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/preferences.h"
#include "core/global_state.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace providers {

const Derived<models::Config> configStateProvider{u"configStateProvider"_s,
                                                  [](Ref &ref) {
    // A slice has to be watched here for its change to request a save. The designated fields must
    // stay in the order their struct declares them.
    return models::Config(ref.watch(themeSettingProvider), {.appSetting = ref.watch(appSettingProvider),
                                                            .profiles = ref.watch(profilesProvider),
                                                            .hotKeyActions = ref.watch(hotKeyActionsProvider),
                                                            .currentProfileId = ref.watch(currentProfileIdProvider),
                                                            .overrideDns = ref.watch(overrideDnsProvider),
                                                            .dav = ref.watch(appDAVSettingProvider),
                                                            .networkProps = ref.watch(networkSettingProvider),
                                                            .vpnProps = ref.watch(vpnSettingProvider),
                                                            .proxiesStyle = ref.watch(proxiesStyleSettingProvider),
                                                            .windowProps = ref.watch(windowSettingProvider),
                                                            .patchClashConfig = ref.watch(patchClashConfigProvider),
                                                            .scripts = ref.watch(scriptsProvider),
                                                            .rules = ref.watch(rulesProvider)});
                                                  }};

// Gives true only when the store reports success; an unavailable store and a caught exception both
// log a warning and give false.
QCoro::Task<bool> savePreferences()
{
    common::commonPrint().log(u"save preferences"_s);
    // The mirror, not a snapshot of the slices: it holds every change made
    // up to now.
    const models::Config config = core::globalState().config();
    const std::optional<models::DAV> &dav = config.dav();
    // No account gives nullopt rather than an empty text.
    const std::optional<QString> backupPassword = dav ? std::optional<QString>(dav->password()) : std::nullopt;
    try {
        // The JSON is made before the coroutine suspends, so a change arriving during the write
        // needs another save.
        auto save = common::preferences().saveConfig(config.toJson(), backupPassword);
        const bool saved = co_await std::move(save);
        if (!saved) {
            common::commonPrint().log(u"save preferences failed: the store is unavailable"_s, LogLevel::warning);
        }
        co_return saved;
    } catch (const std::exception &error) {
        common::commonPrint().log(u"save preferences failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    co_return false;
}

void savePreferencesDebounce()
{
    // The config is read when the callback runs, so changes made during the delay are included.
    common::debouncer().call(
        FunctionTag::savePreferences,
        [] {
        // Runs on by itself; the outcome is logged by the save.
        QCoro::Task<bool> save = savePreferences();
        Q_UNUSED(save);
        },
        savePreferencesDelay);
}

ConfigSaveListener::ConfigSaveListener(std::function<void()> requestSave, ProviderContainer &container)
    : _requestSave(std::move(requestSave))
{
    // The callback holds a bare `this`, so the listener must stay at its address while the
    // subscription can call it.
    _subscription = container.listen(configStateProvider,
                                     [this](const std::optional<models::Config> &previous, const models::Config &next) {
        // Without a previous config there is nothing to compare, and the save is requested.
        if (previous && *previous == next) {
            return;
        }
        _requestSave();
    });
}

} // namespace providers
