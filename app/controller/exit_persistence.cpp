// Exit and persistence: saving the configuration, the window's close request
// and the orderly exit, which clears what the application changed on the
// machine and ends the process within 3 s whatever a step does.
#include "common/exit_sequence.h"
#include "common/mac_os.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "plugins/system_proxy.h"
#include "providers/config_save.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace app {

QCoro::Task<void> AppController::savePreferences()
{
    // Logs and never fails; the outcome is in the log.
    auto save = providers::savePreferences();
    co_await std::move(save);
}

void AppController::savePreferencesDebounce()
{
    providers::savePreferencesDebounce();
}

QCoro::Task<void> AppController::handleBackOrExit()
{
    if (providers::read(providers::backBlockProvider)) {
        co_return;
    }
    if (providers::read(providers::appSettingProvider).minimizeOnExit()) {
        auto save = savePreferences();
        co_await std::move(save);
        if (_options.hideWindow) {
            _options.hideWindow();
        }
        co_return;
    }
    auto exit = handleExit();
    co_await std::move(exit);
}

std::vector<common::ExitStep> AppController::_exitSteps()
{
    // Each step has its share of the 3 s; one that takes longer is left
    // behind so the ones after it still run. The system proxy goes first:
    // left pointing at a port nobody serves, it cuts the machine off.
    return {
        {u"save"_s, [this] { return savePreferences(); }, 400ms},
        {u"systemProxy"_s,
         []() -> QCoro::Task<void> {
             auto stop = plugins::ProxyPlatform::instance().stopProxy(
                 static_cast<int>(core::globalState().config().patchClashConfig().mixedPort()));
             co_await std::move(stop);
         },
         1000ms},
        {u"dns"_s, [] { return common::macOS().updateDns(true); }, 600ms},
        {u"core"_s,
         []() -> QCoro::Task<void> {
             auto shutdown = core::coreController().shutdown();
             co_await std::move(shutdown);
         },
         500ms},
        {u"socket"_s,
         []() -> QCoro::Task<void> {
             auto destroy = core::coreController().destroy();
             co_await std::move(destroy);
         },
         300ms},
    };
}

QCoro::Task<void> AppController::handleExit()
{
    if (_exiting) {
        co_return;
    }
    _exiting = true;
    auto exit = common::ExitSequence::run(_exitSteps(), _options.exitOptions);
    co_await std::move(exit);
}

} // namespace app
