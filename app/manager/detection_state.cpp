/*
 * Turns bursts of triggers into single IP lookups and publishes each outcome through _state.
 * startCheck hands _checkIp to the shared debouncer, which runs it detached once the triggers
 * pause. _checkIp skips the lookup when it isn't needed, otherwise publishes the checking state,
 * awaits the answer, then publishes the address or arms a timer for failed. The shared counter in
 * _checkNumber links these steps: each lookup keeps the number it took and drops its answer once
 * the counter has moved on.
 */
#include "detection_state.h"

#include <exception>

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/future_ext.h"
#include "common/request.h"

using namespace Qt::StringLiterals;

namespace manager {

namespace {

// Neither value carries an address, so isLoading alone tells checking from failed.
const models::NetworkDetectionState checking({.isLoading = true});
const models::NetworkDetectionState failed({.isLoading = false});

} // namespace

DetectionState::DetectionState() : _state(checking) { }

DetectionState::~DetectionState()
{
    _clearSetTimeoutTimer();
    if (_cancelToken) {
        _cancelToken->cancel();
    }
    // A check in flight finds the number gone and stops.
    *_checkNumber = 0;
    // The waiting debounced call captures this, so it must be dropped before the object goes.
    common::debouncer().cancel(FunctionTag::checkIp);
}

void DetectionState::startCheck()
{
    common::debouncer().call(
        FunctionTag::checkIp, [this] { common::detach(_checkIp()); }, checkDelay);
}

void DetectionState::tryStartCheck()
{
    // Neither loading nor an address means failed; a check still under way or an address already
    // found is left alone.
    const models::NetworkDetectionState &current = _state.value();
    if (!current.isLoading() && !current.ipInfo()) {
        startCheck();
    }
}

QCoro::Task<void> DetectionState::_checkIp()
{
    const models::AppState &appState = core::globalState().appState();
    if (!appState.isInit()) {
        co_return;
    }
    // An unset _preIsStart is unequal to false, so the first check always goes on to the lookup,
    // as does one whose previous check ran with the proxy running.
    const bool isStart = appState.runTime().has_value();
    // The address seen while stopped stays valid while still stopped.
    if (_preIsStart == false && !isStart && _state.value().ipInfo()) {
        co_return;
    }
    _clearSetTimeoutTimer();
    _state.setValue(checking);
    _preIsStart = isStart;
    if (_cancelToken) {
        _cancelToken->cancel();
    }
    _cancelToken = common::CancelToken();
    // The coroutine holds its own share of the counter, so after the await it can compare numbers
    // before touching a member, even when the holder is gone.
    const std::shared_ptr<std::uint64_t> latest = _checkNumber;
    // The first check takes 1, so the 0 written by the destructor matches no check. If check 2
    // starts while 1 is waiting, 1 finds 2 in the counter and stops.
    const std::uint64_t number = ++*latest;

    common::IpCheckResult result;
    try {
        auto check = common::request().checkIp(*_cancelToken);
        result = co_await std::move(check);
    } catch (const std::exception &error) {
        // checkIp never raises; a failure here is treated as no answer.
        common::commonPrint().log(u"ip check failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    // Superseded by a newer check (or the holder is gone): its answer is ignored.
    if (*latest != number) {
        co_return;
    }
    // The state stays loading here, so tryStartCheck does nothing afterwards; another lookup needs
    // startCheck.
    if (!result.isSuccess) {
        _state.setValue(checking);
        co_return;
    }
    if (!result.ipInfo) {
        _clearSetTimeoutTimer();
        // A check that starts within the delay cancels this timer and also raises the counter, so
        // an outdated failure can't replace the newer checking state.
        _setTimeoutTimer = common::scheduler().singleShot(failedDelay, [this, latest, number] {
            if (*latest == number) {
                _state.setValue(failed);
            }
        });
        co_return;
    }
    _state.setValue(models::NetworkDetectionState(
        {.isLoading = false, .ipInfo = models::IpInfo(result.ipInfo->ip, result.ipInfo->countryCode)}));
}

void DetectionState::_clearSetTimeoutTimer()
{
    if (_setTimeoutTimer) {
        _setTimeoutTimer->cancel();
        _setTimeoutTimer.reset();
    }
}

DetectionState &DetectionState::fallbackInstance()
{
    common::missingProcessInstance("network detection");
}

} // namespace manager
