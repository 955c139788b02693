#pragma once

#include <functional>
#include <map>
#include <optional>

#include "common/scheduler.h"
#include "enum/enum.h"

namespace common {

inline constexpr Duration defaultDebounce = Duration(600);

// Collapses bursts of calls: at most one pending call per tag, run once
// `duration` after the last call of the burst, with that call's function.
class Debouncer
{
public:
    // The function receives the call's arguments by capture; bind them into it.
    void call(FunctionTag tag, std::function<void()> function, std::optional<Duration> duration = {});
    void cancel(FunctionTag tag);
    [[nodiscard]] bool isPending(FunctionTag tag) const;

    [[nodiscard]] static Debouncer &instance();
    static void setInstance(Debouncer *debouncer);

private:
    std::map<FunctionTag, Timer> _timers;
};

// Drops calls while the window of their tag is open.
class Throttler
{
public:
    // Returns true when the call was dropped. With `fire` the function runs at
    // once and the window only blocks; otherwise it runs when the window closes.
    bool call(FunctionTag tag, std::function<void()> function, Duration duration = defaultDebounce, bool fire = false);
    void cancel(FunctionTag tag);

    [[nodiscard]] static Throttler &instance();
    static void setInstance(Throttler *throttler);

private:
    std::map<FunctionTag, Timer> _timers;
};

inline Debouncer &debouncer() { return Debouncer::instance(); }
inline Throttler &throttler() { return Throttler::instance(); }

} // namespace common
