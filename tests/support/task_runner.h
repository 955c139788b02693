#pragma once

#include <chrono>
#include <exception>
#include <optional>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

#include <qcoro/qcorotask.h>

#include "virtual_scheduler.h"

namespace testing_support {

// The outcome of a coroutine driven to its end by a test.
template<typename T>
struct TaskOutcome
{
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;

    [[nodiscard]] QString errorText() const
    {
        if (!error) {
            return {};
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            return QString::fromStdString(e.what());
        }
    }
};

template<typename T>
class TaskWatch
{
public:
    explicit TaskWatch(QCoro::Task<T> task) : _outcome(std::make_shared<TaskOutcome<T>>())
    {
        [](QCoro::Task<T> inner, std::shared_ptr<TaskOutcome<T>> out) -> QCoro::Task<void> {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await std::move(inner);
                    out->value = true;
                } else {
                    out->value = co_await std::move(inner);
                }
            } catch (...) {
                out->error = std::current_exception();
            }
            out->done = true;
        }(std::move(task), _outcome);
    }
    [[nodiscard]] const TaskOutcome<T> &outcome() const { return *_outcome; }
    [[nodiscard]] bool done() const { return _outcome->done; }

private:
    std::shared_ptr<TaskOutcome<T>> _outcome;
};

// Watches a coroutine without driving it; the test moves time or waits.
template<typename T>
TaskWatch<T> watch(QCoro::Task<T> task)
{
    return TaskWatch<T>(std::move(task));
}

// Processes real events until `done` holds or the real deadline passes.
template<typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    QDeadlineTimer timer(deadline);
    while (!done()) {
        if (timer.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Drives a coroutine that waits on real input and output to its end.
template<typename T>
TaskOutcome<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    TaskWatch<T> watched(std::move(task));
    waitUntil([&] { return watched.done(); }, deadline);
    return watched.outcome();
}

// Drives a coroutine by moving virtual time from one due timer to the next.
template<typename T>
TaskOutcome<T> runTaskVirtual(QCoro::Task<T> task, VirtualScheduler &scheduler,
                              common::Duration limit = std::chrono::hours(1))
{
    TaskWatch<T> watched(std::move(task));
    const qint64 end = scheduler.nowMs() + limit.count();
    VirtualScheduler::flushEvents();
    while (!watched.done() && scheduler.nowMs() < end) {
        if (scheduler.pendingCount() == 0) {
            break;
        }
        scheduler.advanceToNextTimer(end);
    }
    return watched.outcome();
}

} // namespace testing_support
