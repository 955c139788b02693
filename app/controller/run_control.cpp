// Run control: starting and stopping the proxy, the one-second loop's
// running time and traffic, and the small status updates around them.
#include "common/debouncer.h"
#include "common/fixed_list.h"
#include "common/future_ext.h"
#include "common/scheduler.h"
#include "common/utils.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"

using namespace std::chrono_literals;

namespace app {

using controller_parts::state;

namespace {

// The local IP is looked up this long after it was cleared.
constexpr common::Duration localIpPause = 300ms;

QCoro::Task<void> done()
{
    co_return;
}

} // namespace

QCoro::Task<void> AppController::updateStatus(bool isStart)
{
    if (isStart) {
        auto start = _start();
        co_await std::move(start);
    } else {
        auto stop = _stop();
        co_await std::move(stop);
    }
}

void AppController::updateStart()
{
    const bool start = !_isStart();
    common::detach(safeRun([this, start] { return updateStatus(start); }));
}

QCoro::Task<void> AppController::_start()
{
    // Connecting the core applies the profile as part of its initialisation.
    const bool wasConnected = core::coreController().isCompleted();
    auto connect = tryStartCore();
    co_await std::move(connect);
    auto handleStart = state().handleStart(_updateTasks());
    const bool listening = co_await std::move(handleStart);
    if (!listening) {
        // Nothing listens: no running time (so the system proxy stays as it
        // is), no loop, and the caller shows why.
        if (!state().startTime()) {
            providers::notifier(providers::runTimeProvider)->setValue(std::nullopt);
        }
        throw common::Error(l10n::appLocalizations().coreListenerNotStarted());
    }
    if (!wasConnected) {
        addCheckIpNumDebounce();
    } else if (_currentSetupState().needSetup(state().lastSetupState())) {
        applyProfileDebounce();
    } else {
        addCheckIpNumDebounce();
    }
}

QCoro::Task<void> AppController::_stop()
{
    // The running time goes first: the running state turns off at once, so
    // the system proxy is cleared before the core is even asked.
    providers::notifier(providers::runTimeProvider)->setValue(std::nullopt);
    auto handleStop = state().handleStop();
    co_await std::move(handleStop);
    if (state().startTime()) {
        // Started again while the core took its time to stop: that run
        // keeps its traffic.
        co_return;
    }
    core::coreController().resetTraffic();
    providers::notifier(providers::trafficsProvider)->clear();
    providers::notifier(providers::totalTrafficProvider)->setValue(models::Traffic());
    addCheckIpNumDebounce();
}

std::vector<std::function<QCoro::Task<void>()>> AppController::_updateTasks()
{
    return {
        [this] {
        updateRunTime();
        return done();
        },
        [this] { return updateTraffic(); },
        };
}

void AppController::updateRunTime()
{
    const std::optional<QDateTime> &startTime = state().startTime();
    std::optional<qint64> runTime;
    if (startTime) {
        runTime = common::scheduler().nowMs() - startTime->toMSecsSinceEpoch();
    }
    providers::notifier(providers::runTimeProvider)->setValue(runTime);
}

QCoro::Task<void> AppController::updateTraffic()
{
    const bool onlyStatisticsProxy = state().config().appSetting().onlyStatisticsProxy();
    core::CoreController &controller = core::coreController();
    auto traffic = controller.getTraffic(onlyStatisticsProxy);
    const models::Traffic sample = co_await std::move(traffic);
    if (!state().startTime()) {
        // Stopped meanwhile: the stop has cleared the samples for good.
        co_return;
    }
    providers::notifier(providers::trafficsProvider)->addTraffic(sample);
    auto totalTraffic = controller.getTotalTraffic(onlyStatisticsProxy);
    const models::Traffic total = co_await std::move(totalTraffic);
    if (!state().startTime()) {
        co_return;
    }
    providers::notifier(providers::totalTrafficProvider)->setValue(total);
}

void AppController::addLog(const models::Log &log)
{
    // A plain copy is the same list object: the line goes in place.
    common::FixedList<models::Log> logs = state().appState().logs();
    logs.add(log);
}

QCoro::Task<void> AppController::updateLocalIp()
{
    providers::notifier(providers::localIpProvider)->setValue(std::nullopt);
    auto pause = common::delay(localIpPause);
    co_await std::move(pause);
    const QString address = _options.localIpAddress ? _options.localIpAddress() : common::Utils::getLocalIpAddress();
    providers::notifier(providers::localIpProvider)->setValue(address);
}

void AppController::addCheckIpNumDebounce()
{
    common::debouncer().call(FunctionTag::addCheckIpNum,
                             [] { providers::notifier(providers::checkIpNumProvider)->add(); });
}

void AppController::updateBrightness()
{
    if (_options.platformBrightness) {
        providers::notifier(providers::systemBrightnessProvider)->setValue(_options.platformBrightness());
    }
}

void AppController::setDelay(const models::Delay &delay)
{
    providers::notifier(providers::delayDataSourceProvider)->setDelay(delay);
}

QString AppController::getRealTestUrl(const std::optional<QString> &testUrl) const
{
    return providers::read(providers::getRealTestUrlProvider(testUrl));
}

} // namespace app
