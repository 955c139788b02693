/*
 * Delays or limits repeated work by tag, using timers from the shared scheduler. Both classes keep
 * a map from tag to timer: the debouncer replaces the pending timer on every call, while the
 * throttler lets an existing timer turn new calls away. The map is held by shared pointer and
 * timer callbacks take only a weak one, so a callback can tell that its owner is gone. Entries are
 * erased when their timer fires, but cancelling merely empties them.
 */
#include "debouncer.h"

namespace common {

namespace {

// Leaves the key in the map with a null timer, so every lookup has to test the timer as well as
// the iterator.
void cancelEntry(TagTimers &timers, FunctionTag tag)
{
    const auto found = timers.find(tag);
    if (found != timers.end() && found->second) {
        found->second->cancel();
        found->second.reset();
    }
}

} // namespace

void Debouncer::call(FunctionTag tag, std::function<void()> function, std::optional<Duration> duration)
{
    cancelEntry(*_timers, tag);
    (*_timers)[tag] =
        scheduler().singleShot(duration.value_or(defaultDebounce),
                               [weakTimers = std::weak_ptr<TagTimers>(_timers), tag, function = std::move(function)] {
        const auto timers = weakTimers.lock();
        if (!timers) {
            return;
        }
        // Removed before the run, so the function may debounce its own tag.
        cancelEntry(*timers, tag);
        timers->erase(tag);
        function();
        });
}

void Debouncer::cancel(FunctionTag tag)
{
    cancelEntry(*_timers, tag);
}

bool Debouncer::isPending(FunctionTag tag) const
{
    const auto found = _timers->find(tag);
    return found != _timers->end() && found->second && found->second->isActive();
}

bool Throttler::call(FunctionTag tag, std::function<void()> function, Duration duration, bool fire)
{
    const auto found = _timers->find(tag);
    if (found != _timers->end() && found->second) {
        return true;
    }
    const std::weak_ptr<TagTimers> weakTimers = _timers;
    if (fire) {
        // The window opens only after the function returns; if it throws, no timer is stored and
        // the next call for the tag goes through.
        function();
        (*_timers)[tag] = scheduler().singleShot(duration, [weakTimers, tag] {
            if (const auto timers = weakTimers.lock()) {
                cancelEntry(*timers, tag);
                timers->erase(tag);
            }
        });
    } else {
        (*_timers)[tag] = scheduler().singleShot(duration, [weakTimers, tag, function = std::move(function)] {
            if (weakTimers.expired()) {
                return;
            }
            // The entry is still in the map here, so a call for the same tag made from inside the
            // function is dropped.
            function();
            // The function may have dropped the last reference to the throttler.
            if (const auto timers = weakTimers.lock()) {
                cancelEntry(*timers, tag);
                timers->erase(tag);
            }
        });
    }
    return false;
}

void Throttler::cancel(FunctionTag tag)
{
    cancelEntry(*_timers, tag);
}

// Timers on the scheduler only, like the scheduler itself: a process
// default serves whoever installs none.
Debouncer &Debouncer::fallbackInstance()
{
    static Debouncer debouncer;
    return debouncer;
}

Throttler &Throttler::fallbackInstance()
{
    static Throttler throttler;
    return throttler;
}

} // namespace common
