#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace core {

// Runs `work` on a short-lived worker of the global thread pool and resumes
// the awaiting coroutine on its own thread with the result. The result is
// moved back, never copied, and an exception thrown by `work` is raised again
// in the awaiting coroutine. `work` owns everything it reads: pass copies.
template<typename Work>
QCoro::Task<std::invoke_result_t<Work &>> runOnWorker(Work work)
{
    using Value = std::invoke_result_t<Work &>;
    struct Outcome
    {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    auto future = QtConcurrent::run([work = std::move(work)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    });
    std::shared_ptr<Outcome> outcome = co_await std::move(future);
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(*outcome->value);
}

// Shares `value`; when `large`, whoever lets go of it last (the event loop,
// often), it is freed on a worker: freeing what was read of a large reply
// takes as long as a frame or more.
template<typename T>
[[nodiscard]] std::shared_ptr<const T> sharedLarge(T *value, bool large)
{
    if (!large) {
        return std::shared_ptr<const T>(value);
    }
    return std::shared_ptr<const T>(value, [](const T *held) {
        QThreadPool *pool = QThreadPool::globalInstance();
        if (pool) {
            pool->start([held] { delete held; });
        } else {
            // At the very end of the process the pool is gone.
            delete held;
        }
    });
}

} // namespace core
