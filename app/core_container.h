#pragma once

#include "core/core_manager.h"
#include "providers/providers.h"
#include "qel_export.h"

namespace core {
class CoreController;
class CoreEventManager;
class GlobalState;
} // namespace core

namespace app {

class AppController;

// The core's side of the manager chain, for the life of the application:
// the reactions to the core's events, written to the slices and the
// controller, and the three settings that reach the running core.
//
// - a change of the setup inputs (current profile, DNS override and its DNS,
//   appending the system DNS) applies the profile again;
// - a change of the runtime engine parameters is sent to the core after the
//   controller's debounce;
// - the log stream follows the `openLogs` setting from the start.
class QEL_EXPORT CoreContainer
{
public:
    CoreContainer(AppController &controller, core::CoreEventManager &events, core::CoreController &coreController,
                  core::GlobalState &state, providers::ProviderContainer &container = providers::container());
    CoreContainer(const CoreContainer &) = delete;
    CoreContainer &operator=(const CoreContainer &) = delete;

private:
    core::CoreManager _manager;
    providers::Subscription _needSetup;
    providers::Subscription _updateParams;
    providers::Subscription _openLogs;
};

} // namespace app
