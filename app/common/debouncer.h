#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "common/process_instance.h"
#include "common/scheduler.h"
#include "enum/enum.h"
#include "qel_export.h"

namespace common {

inline constexpr Duration defaultDebounce = Duration(600);

using TagTimers = std::map<FunctionTag, Timer>;

// Collapses bursts of calls: at most one pending call per tag, run once
// `duration` after the last call of the burst, with that call's function.
// A timer that fires after its debouncer is gone runs nothing.
class QEL_EXPORT Debouncer : public common::ProcessInstance<Debouncer>
{
public:
    Debouncer() = default;
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    // The function receives the call's arguments by capture; bind them into it.
    void call(FunctionTag tag, std::function<void()> function, std::optional<Duration> duration = {});
    void cancel(FunctionTag tag);
    [[nodiscard]] bool isPending(FunctionTag tag) const;

    // Nothing installed: one process-wide default.
    [[nodiscard]] static Debouncer &fallbackInstance();

private:
    std::shared_ptr<TagTimers> _timers = std::make_shared<TagTimers>();
};

// Drops calls while the window of their tag is open. A window that closes
// after its throttler is gone runs nothing.
class QEL_EXPORT Throttler : public common::ProcessInstance<Throttler>
{
public:
    Throttler() = default;
    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    // Returns true when the call was dropped. With `fire` the function runs at
    // once and the window only blocks; otherwise it runs when the window closes.
    bool call(FunctionTag tag, std::function<void()> function, Duration duration = defaultDebounce, bool fire = false);
    void cancel(FunctionTag tag);

    // Nothing installed: one process-wide default.
    [[nodiscard]] static Throttler &fallbackInstance();

private:
    std::shared_ptr<TagTimers> _timers = std::make_shared<TagTimers>();
};

inline Debouncer &debouncer()
{
    return Debouncer::instance();
}
inline Throttler &throttler()
{
    return Throttler::instance();
}

} // namespace common
