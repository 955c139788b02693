#pragma once

#include <exception>
#include <map>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"

namespace common {

// One job in flight at a time: `run` while a job runs does not start another
// one but waits for the running one and gets its outcome (its value or its
// failure). Once the job has ended, the next `run` starts a new one.
//
// The job is made by `factory` only when none runs; the object must outlive
// the jobs it runs.
template<typename T>
class SharedJob
{
public:
    template<typename Factory>
    [[nodiscard]] QCoro::Task<T> run(Factory factory)
    {
        if (_pending) {
            auto shared = _pending->future();
            co_return co_await shared;
        }
        Completer<T> done;
        _pending = done;
        try {
            auto job = factory();
            T value = co_await std::move(job);
            _pending.reset();
            done.complete(value);
            co_return value;
        } catch (...) {
            _pending.reset();
            done.completeError(std::current_exception());
            throw;
        }
    }

    [[nodiscard]] bool isRunning() const { return _pending.has_value(); }

private:
    std::optional<Completer<T>> _pending;
};

// One job in flight per key: a second `run` with a key whose job runs joins
// that job; jobs of different keys run side by side.
template<typename Key, typename T>
class SharedJobs
{
public:
    template<typename Factory>
    [[nodiscard]] QCoro::Task<T> run(Key key, Factory factory)
    {
        auto &job = _jobs[key];
        auto task = job.run(std::move(factory));
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            _forget(key);
            throw;
        }
        _forget(key);
        co_return std::move(*value);
    }

    [[nodiscard]] bool isRunning(const Key &key) const
    {
        const auto found = _jobs.find(key);
        return found != _jobs.end() && found->second.isRunning();
    }
    [[nodiscard]] std::size_t runningCount() const
    {
        std::size_t count = 0;
        for (const auto &[key, job] : _jobs) {
            count += job.isRunning() ? 1 : 0;
        }
        return count;
    }

private:
    // The entry of an ended job goes; one that a newer run restarted stays.
    void _forget(const Key &key)
    {
        const auto found = _jobs.find(key);
        if (found != _jobs.end() && !found->second.isRunning()) {
            _jobs.erase(found);
        }
    }

    std::map<Key, SharedJob<T>> _jobs;
};

} // namespace common
