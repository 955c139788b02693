#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace common {

// Cancels pending requests: whoever holds a copy may cancel, and every
// request started with it is told once. Copies share one state.
class CancelToken
{
public:
    using Registration = std::uint64_t;

    CancelToken();

    // Runs every registered callback once; later calls do nothing.
    void cancel();
    [[nodiscard]] bool isCancelled() const;

    // Runs `callback` at cancellation, at once when already cancelled.
    Registration onCancel(std::function<void()> callback);
    void removeCallback(Registration registration);

private:
    struct State
    {
        bool cancelled = false;
        Registration next = 1;
        std::map<Registration, std::function<void()>> callbacks;
    };

    std::shared_ptr<State> _state;
};

} // namespace common
