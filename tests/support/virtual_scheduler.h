#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/process_instance.h"
#include "common/scheduler.h"

namespace testing_support {

// A scheduler whose time moves only when the test advances it. Timers fire
// in due order, each at its own due time; Qt events posted by a callback are
// processed before the next timer fires.
class VirtualScheduler final : public common::Scheduler
{
public:
    explicit VirtualScheduler(qint64 startMs = 1'767'225'600'000); // 2026-01-01T00:00:00Z
    ~VirtualScheduler() override;

    [[nodiscard]] qint64 nowMs() const override { return _nowMs; }
    [[nodiscard]] qint64 monotonicMs() const override { return _nowMs - _startMs; }
    common::Timer singleShot(common::Duration delay, std::function<void()> callback) override;
    common::Timer periodic(common::Duration interval, std::function<void()> callback) override;

    // Moves time forward by `duration`, firing every timer that falls due.
    void advance(common::Duration duration);
    // Fires timers until none is pending or `limit` has passed.
    void runUntilIdle(common::Duration limit = std::chrono::hours(24));
    // Moves time to the next due timer (not past `limitMs`) and fires it.
    void advanceToNextTimer(qint64 limitMs);
    // Processes posted Qt events without moving time.
    static void flushEvents();

    [[nodiscard]] std::size_t pendingCount() const;
    // When the armed timers fall due, soonest first.
    [[nodiscard]] std::vector<qint64> dueTimes() const;

private:
    struct Entry;
    class Handle;

    void _arm(const std::shared_ptr<Entry> &entry);

    qint64 _startMs;
    qint64 _nowMs;
    std::uint64_t _sequence = 0;
    std::multimap<std::pair<qint64, std::uint64_t>, std::shared_ptr<Entry>> _queue;
};

// Installs a virtual scheduler for one test and restores the previous one.
class ScopedVirtualTime
{
public:
    VirtualScheduler &operator*() { return _scheduler; }
    VirtualScheduler *operator->() { return &_scheduler; }

private:
    VirtualScheduler _scheduler;
    common::ScopedInstance<common::Scheduler> _installed{_scheduler};
};

} // namespace testing_support
