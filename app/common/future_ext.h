#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/exceptions.h"
#include "common/scheduler.h"

// How coroutines are written here
//
// GCC 12 destroys a temporary that holds captures twice when it sits inside a
// co_await expression that suspends: a lambda with captures passed to the
// awaited call, or a std::function made from one on the spot. Such a task is
// named first and then awaited:
//
//     auto task = f([this] { ... });
//     co_await std::move(task);
//
// Nothing else needs a name: `co_await f(x)` with plain arguments is fine.
// Other files point here instead of repeating this note.
//
// A task that is started and not awaited is handed to common::detach(...).
// A function that only passes a task on returns it instead of awaiting it in a
// frame of its own. A coroutine takes by value every parameter it reads after
// its first suspension. QCoro 0.8 never returns from QCoro::waitFor when the
// awaited task throws: a task that is waited for catches inside.

namespace common {

// The completing side of a value that arrives later. Any number of
// coroutines can await `future()`; they resume when the value is set.
// Copies share one state.
template<typename T>
class Completer
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completer() : _state(std::make_shared<State>()) { }

    [[nodiscard]] bool isCompleted() const { return _state->done; }

    // Returns false (and changes nothing) when already completed.
    bool complete(T value)
    {
        if (_state->done) {
            return false;
        }
        _state->value = std::move(value);
        _finish();
        return true;
    }

    bool completeError(std::exception_ptr error)
    {
        if (_state->done) {
            return false;
        }
        _state->error = std::move(error);
        _finish();
        return true;
    }

    // Completes with the empty value unless something completed it already.
    void safeComplete()
    {
        if (!_state->done) {
            complete(T{});
        }
    }

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) { }
        // NOLINTNEXTLINE(readability-identifier-naming)
        [[nodiscard]] bool await_ready() const noexcept { return _state->done; }
        // NOLINTNEXTLINE(readability-identifier-naming)
        void await_suspend(std::coroutine_handle<> handle) { _state->waiters.push_back(handle); }
        T await_resume() // NOLINT(readability-identifier-naming)
        {
            if (_state->error) {
                std::rethrow_exception(_state->error);
            }
            return *_state->value;
        }

    private:
        std::shared_ptr<State> _state;
    };

    [[nodiscard]] Awaiter future() const { return Awaiter(_state); }

private:
    void _finish()
    {
        _state->done = true;
        auto waiters = std::move(_state->waiters);
        _state->waiters.clear();
        auto keepAlive = _state;
        for (auto handle : waiters) {
            handle.resume();
        }
    }

    std::shared_ptr<State> _state;
};

struct Unit
{
    bool operator==(const Unit &) const = default;
};

// Suspends the calling coroutine for `duration` on the scheduler's time.
inline QCoro::Task<void> delay(Duration duration)
{
    Completer<Unit> done;
    scheduler().singleShot(duration, [done]() mutable { done.complete({}); });
    co_await done.future();
}

// Lets a started coroutine run on by itself; its outcome is not awaited.
template<typename T>
void detach(QCoro::Task<T> task)
{
    Q_UNUSED(task);
}

inline constexpr Duration defaultTimeout = std::chrono::seconds(180);
inline constexpr Duration cleanupGrace = Duration(300);

// Waits for `task` for at most `timeout` (180 s when absent). When it is late,
// `onTimeout` gives the result. `cleanup`, when given, always runs 300 ms
// after the time-out would have expired, however the wait ended.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::optional<Duration> timeout, std::function<T()> onTimeout,
                           std::function<void()> cleanup = {})
{
    const Duration limit = timeout.value_or(defaultTimeout);
    Completer<T> result;
    if (cleanup) {
        scheduler().singleShot(limit + cleanupGrace, std::move(cleanup));
    }
    Timer timer = scheduler().singleShot(limit, [result, onTimeout = std::move(onTimeout)]() mutable {
        if (!result.isCompleted()) {
            result.complete(onTimeout());
        }
    });
    detach([](QCoro::Task<T> inner, Completer<T> target) -> QCoro::Task<void> {
        try {
            T value = co_await std::move(inner);
            target.complete(std::move(value));
        } catch (...) {
            target.completeError(std::current_exception());
        }
    }(std::move(task), result));
    T value = co_await result.future();
    timer->cancel();
    co_return value;
}

inline constexpr int retryRuns = 3;

// Runs `task` until `shouldRetry` is false for its result, at most three
// times in all, without pause. Fails with "retry error" when the third result
// still asks for a retry. An error of the task itself is passed on at once.
template<typename TaskFactory, typename Predicate>
auto retry(TaskFactory task, Predicate shouldRetry)
    -> QCoro::Task<typename std::invoke_result_t<TaskFactory>::value_type>
{
    for (int run = 0; run < retryRuns; ++run) {
        auto value = co_await task();
        if (!shouldRetry(value)) {
            co_return value;
        }
    }
    throw Error(QStringLiteral("retry error"));
}

} // namespace common
