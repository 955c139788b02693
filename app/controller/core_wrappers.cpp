// The core around the controller: connecting, initialising and restarting
// it, and where the reactions to its events write.
#include "common/common_print.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace app {

using controller_parts::state;

QCoro::Task<void> AppController::tryStartCore()
{
    if (core::coreController().isCompleted()) {
        co_return;
    }
    // The end of the old connection is no crash to show.
    state().setIsCoreRestarting(true);
    auto reconnect = _reconnectCore();
    co_await std::move(reconnect);
}

QCoro::Task<void> AppController::restartCore()
{
    state().setIsCoreRestarting(true);
    auto shutdown = core::coreController().shutdown();
    co_await std::move(shutdown);
    auto reconnect = _reconnectCore();
    co_await std::move(reconnect);
}

QCoro::Task<void> AppController::_reconnectCore()
{
    auto connect = _connectCore();
    co_await std::move(connect);
    // The new core is attached: an end of the old connection told from now
    // on is recognised as such, and a crash of this core is a crash again
    // (shown, and ending a run).
    state().setIsCoreRestarting(false);
    auto init = _initCore();
    co_await std::move(init);
    providers::notifier(providers::initProvider)->setValue(true);
    if (!_isStart()) {
        co_return;
    }
    // The proxy was running: the new core takes the run over.
    auto handleStart = state().handleStart();
    if (!co_await std::move(handleStart)) {
        // Nothing listens on the proxy port any more: the run ends, so the
        // system proxy is cleared instead of pointing at nothing.
        auto stop = _stop();
        co_await std::move(stop);
        throw common::Error(l10n::appLocalizations().coreListenerNotStarted());
    }
}

QCoro::Task<void> AppController::_connectCore()
{
    core::ConnectStepHooks hooks{.setCoreStatus = &controller_parts::setCoreStatus};
    auto step = core::connectCore(&core::coreController(), std::move(hooks));
    co_await std::move(step);
    if (!core::coreController().isCompleted()) {
        throw common::Error(l10n::appLocalizations().coreNotConnected());
    }
}

QCoro::Task<void> AppController::_initCore()
{
    core::CoreController &controller = core::coreController();
    auto isInit = controller.isInit();
    const bool initialised = co_await std::move(isInit);
    if (!initialised) {
        auto init = controller.init(state().appState().version());
        if (!co_await std::move(init)) {
            common::commonPrint().log(u"The core did not confirm its initialisation"_s, LogLevel::warning);
        }
    }
    auto apply = applyProfile();
    co_await std::move(apply);
}

core::CoreEventTargets AppController::coreEventTargets()
{
    core::CoreEventTargets targets;
    targets.addLog = [](const models::Log &log) { providers::notifier(providers::logsProvider)->addLog(log); };
    targets.addRequest = [](const models::TrackerInfo &request) {
        providers::notifier(providers::requestsProvider)->addRequest(request);
    };
    targets.setDelay = [this](const models::Delay &delay) { setDelay(delay); };
    targets.setProvider = [](const std::optional<models::ExternalProvider> &provider) {
        providers::notifier(providers::providersProvider)->setProvider(provider);
    };
    targets.updateGroupsDebounce = [this] { updateGroupsDebounce(); };
    targets.coreStatus = [] { return state().appState().coreStatus(); };
    targets.setCoreStatus = &controller_parts::setCoreStatus;
    targets.isForeground = [this] { return _options.isForeground ? _options.isForeground() : true; };
    targets.showMessage = &controller_parts::showStatusMessage;
    targets.endRun = [this] { _endRunAfterCrash(); };
    return targets;
}

} // namespace app
