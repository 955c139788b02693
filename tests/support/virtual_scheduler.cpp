/*
 * Runs timers on a clock that moves only when a caller advances it. Arming a timer queues an entry
 * by its due time; advance() takes out what falls due, sets the clock to it and runs the callback,
 * with Qt's events processed in between. The queue and the handle share the entry, so cancelling
 * only marks it, and the queue drops it on reaching it.
 */
#include "virtual_scheduler.h"

#include <QtCore/QCoreApplication>

namespace testing_support {

struct VirtualScheduler::Entry
{
    qint64 dueMs = 0;
    qint64 intervalMs = 0; // 0 for one-shot timers
    bool active = true;
    std::function<void()> callback;
};

class VirtualScheduler::Handle final : public common::TimerHandle
{
public:
    explicit Handle(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) { }
    void cancel() override { _entry->active = false; }
    [[nodiscard]] bool isActive() const override { return _entry->active; }

private:
    std::shared_ptr<Entry> _entry;
};

VirtualScheduler::VirtualScheduler(qint64 startMs) : _startMs(startMs), _nowMs(startMs) { }

VirtualScheduler::~VirtualScheduler() = default;

void VirtualScheduler::_arm(const std::shared_ptr<Entry> &entry)
{
    // The sequence number keeps keys unique and lets timers due at the same millisecond run in the
    // order they were armed.
    _queue.emplace(std::make_pair(entry->dueMs, _sequence++), entry);
}

common::Timer VirtualScheduler::singleShot(common::Duration delay, std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>();
    entry->dueMs = _nowMs + std::max<qint64>(0, delay.count());
    entry->callback = std::move(callback);
    _arm(entry);
    return std::make_shared<Handle>(entry);
}

common::Timer VirtualScheduler::periodic(common::Duration interval, std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>();
    // At least 1: an interval of 0 would mark the entry as one-shot.
    entry->intervalMs = std::max<qint64>(1, interval.count());
    entry->dueMs = _nowMs + entry->intervalMs;
    entry->callback = std::move(callback);
    _arm(entry);
    return std::make_shared<Handle>(entry);
}

void VirtualScheduler::flushEvents()
{
    if (QCoreApplication::instance()) {
        // Several rounds, since handling one event may post another.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
}

void VirtualScheduler::advance(common::Duration duration)
{
    const qint64 target = _nowMs + duration.count();
    flushEvents();
    while (!_queue.empty() && _queue.begin()->first.first <= target) {
        auto node = _queue.extract(_queue.begin());
        auto entry = node.mapped();
        if (!entry->active) {
            continue;
        }
        _nowMs = std::max(_nowMs, entry->dueMs);
        if (entry->intervalMs > 0) {
            // Counted from the due time, not from the end of the callback: an interval of 30 armed
            // at 0 fires at 30, 60 and 90 during advance(100) and is next due at 120.
            entry->dueMs += entry->intervalMs;
            _arm(entry);
            auto callback = entry->callback;
            callback();
        } else {
            // Cleared first, so the handle already reads as inactive inside the callback.
            entry->active = false;
            auto callback = std::move(entry->callback);
            callback();
        }
        flushEvents();
    }
    _nowMs = target;
    flushEvents();
}

void VirtualScheduler::runUntilIdle(common::Duration limit)
{
    const qint64 end = _nowMs + limit.count();
    flushEvents();
    while (_nowMs < end) {
        qint64 next = -1;
        for (const auto &[key, entry] : _queue) {
            if (entry->active) {
                next = key.first;
                break;
            }
        }
        // With a limit of 100 from 0 and timers at 40 and 150, the clock stops at 40.
        if (next < 0 || next > end) {
            break;
        }
        advance(common::Duration(std::max<qint64>(0, next - _nowMs)));
    }
}

void VirtualScheduler::advanceToNextTimer(qint64 limitMs)
{
    for (const auto &[key, entry] : _queue) {
        if (entry->active) {
            // A timer beyond the limit does not fire; the clock just moves to the limit.
            advance(common::Duration(std::max<qint64>(0, std::min(key.first, limitMs) - _nowMs)));
            return;
        }
    }
}

// Cancelled entries may still sit in the queue, so its size would count too many.
std::size_t VirtualScheduler::pendingCount() const
{
    std::size_t count = 0;
    for (const auto &[key, entry] : _queue) {
        count += entry->active ? 1 : 0;
    }
    return count;
}

std::vector<qint64> VirtualScheduler::dueTimes() const
{
    std::vector<qint64> times;
    for (const auto &[key, entry] : _queue) {
        if (entry->active) {
            times.push_back(entry->dueMs);
        }
    }
    return times;
}

} // namespace testing_support
