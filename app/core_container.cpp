/*
 * Ties the core to the rest of the application: `_manager` is built with the controller's event
 * targets, and three provider subscriptions pass settings changes on to the controller or the
 * core. The callbacks hold references to `controller` and `coreController`, so both must outlive
 * the subscriptions.
 */
#include "core_container.h"

#include "controller.h"
#include "core/core_controller.h"
#include "providers/derived_providers.h"
#include "providers/settings_providers.h"

namespace app {

CoreContainer::CoreContainer(AppController &controller, core::CoreEventManager &events,
                             core::CoreController &coreController, core::GlobalState &state,
                             providers::ProviderContainer &container)
    : _manager(events, coreController, state, controller.coreEventTargets())
{
    // Listeners hear only real changes, never the first value.
    _needSetup = container.listen(providers::needSetupProvider,
                                  [&controller](const auto &, const auto &) { controller.handleChangeProfile(); });
    _updateParams = container.listen(providers::updateParamsProvider, [&controller](const auto &, const auto &) {
        controller.updateClashConfigDebounce();
    });
    // Selecting `openLogs` keeps changes of other application settings from starting or stopping
    // the log again. Firing immediately applies the stored value during construction.
    _openLogs = container.listen(
        providers::appSettingProvider.select([](const models::AppSettingProps &props) { return props.openLogs(); }),
        [&coreController](const std::optional<bool> &, bool openLogs) {
        if (openLogs) {
            coreController.startLog();
        } else {
            coreController.stopLog();
        }
        },
        {.fireImmediately = true});
}

} // namespace app
