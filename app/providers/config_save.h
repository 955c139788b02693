#pragma once

// Saving the configuration: every settings slice writes its mirror at once,
// and a burst of changes is written to the preferences once, 3 s after the
// last change, as the whole current configuration.

#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "models/config.h"
#include "providers/providers.h"

namespace providers {

// The configuration assembled from the fourteen settings slices, each
// watched whole. It changes when a slice stores a configuration that is not
// equal to the previous one (lists by content), so a new list with the same
// contents notifies the list's watchers but not this state's.
extern const Derived<models::Config> configStateProvider;

// The quiet time after the last change of a burst before the save.
inline constexpr common::Duration savePreferencesDelay = std::chrono::seconds(3);

// Logs "save preferences" and writes globalState().config() under "config"
// (the backup password goes to the credential store). True when written;
// a failure is logged and given as false, never thrown.
QCoro::Task<bool> savePreferences();

// savePreferences() through the debouncer (key savePreferences, 3 s): a newer
// call replaces a pending one.
void savePreferencesDebounce();

// Listens to configStateProvider and asks for a save whenever the assembled
// configuration really changed. The application state manager holds one for
// the life of the application.
class ConfigSaveListener
{
public:
    explicit ConfigSaveListener(std::function<void()> requestSave = savePreferencesDebounce,
                                ProviderContainer &container = providers::container());
    ConfigSaveListener(const ConfigSaveListener &) = delete;
    ConfigSaveListener &operator=(const ConfigSaveListener &) = delete;

private:
    std::function<void()> _requestSave;
    Subscription _subscription;
};

} // namespace providers
