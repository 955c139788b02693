#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/cancel_token.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "core/global_state.h"
#include "models/selector.h"
#include "qel_export.h"

namespace manager {

// The check of the current public IP address that the network detection
// card shows. Its state moves between checking (loading, no address), found
// (an address) and failed (neither). A check runs 1200 ms after the last of
// a burst of triggers; a new check cancels the one in flight, whose late
// answer is then ignored. When no service answers, failed is published
// 300 ms after the lookup ended.
class QEL_EXPORT DetectionState : public common::ProcessInstance<DetectionState>
{
public:
    static constexpr common::Duration checkDelay = std::chrono::milliseconds(1200);
    static constexpr common::Duration failedDelay = std::chrono::milliseconds(300);

    DetectionState();
    ~DetectionState();
    DetectionState(const DetectionState &) = delete;
    DetectionState &operator=(const DetectionState &) = delete;

    // Checking at first.
    [[nodiscard]] core::ObservableValue<models::NetworkDetectionState> &state() { return _state; }

    // Runs a check 1200 ms after the last call (debounce key checkIp).
    void startCheck();
    // startCheck, only when the last check failed.
    void tryStartCheck();

    // Nothing installed: the process ends naming the network detection.
    [[nodiscard]] static DetectionState &fallbackInstance();

private:
    QCoro::Task<void> _checkIp();
    void _clearSetTimeoutTimer();

    core::ObservableValue<models::NetworkDetectionState> _state;
    // Whether the proxy ran at the previous check; unset before the first.
    std::optional<bool> _preIsStart;
    common::Timer _setTimeoutTimer;
    std::optional<common::CancelToken> _cancelToken;
    // Tells a check in flight whether it is still the latest one, and
    // whether this holder still exists.
    std::shared_ptr<std::uint64_t> _checkNumber = std::make_shared<std::uint64_t>(0);
};

[[nodiscard]] inline DetectionState &detectionState()
{
    return DetectionState::instance();
}

} // namespace manager
