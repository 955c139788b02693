#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QtCore/QDateTime>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

// A cancellable handle on a pending one-shot or periodic timer.
class QEL_EXPORT TimerHandle
{
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

using Timer = std::shared_ptr<TimerHandle>;
using Duration = std::chrono::milliseconds;

// The one seam through which the application reads the time and arms its
// timers. Production runs on Qt timers; tests install a virtual scheduler
// that they advance by hand.
class QEL_EXPORT Scheduler : public common::ProcessInstance<Scheduler>
{
public:
    virtual ~Scheduler() = default;

    // Wall-clock time in milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
    // A monotonic reading in milliseconds for measuring elapsed time.
    [[nodiscard]] virtual qint64 monotonicMs() const = 0;

    virtual Timer singleShot(Duration delay, std::function<void()> callback) = 0;
    virtual Timer periodic(Duration interval, std::function<void()> callback) = 0;

    [[nodiscard]] QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // Without an installed scheduler: the one on Qt timers.
    [[nodiscard]] static Scheduler &fallbackInstance();
};

// Scheduler on QTimer and the system clocks.
class QtScheduler final : public Scheduler
{
public:
    [[nodiscard]] qint64 nowMs() const override;
    [[nodiscard]] qint64 monotonicMs() const override;
    Timer singleShot(Duration delay, std::function<void()> callback) override;
    Timer periodic(Duration interval, std::function<void()> callback) override;
};

inline Scheduler &scheduler()
{
    return Scheduler::instance();
}

} // namespace common
