#pragma once

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QThread>

#include "common/scheduler.h"

namespace runner {

// A serial work queue: one thread with its own event loop that runs the posted
// jobs one after another, in the order they were posted. Blocking work of a
// channel (file-system lookups, kernel queries, network waits) runs here,
// never on the main thread.
class SerialQueue final
{
public:
    explicit SerialQueue(const QString &label);
    // Runs the jobs posted so far, then stops the thread; later jobs and
    // timers are dropped.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // Runs `job` on the queue's thread. Safe from any thread.
    void post(std::function<void()> job);
    // Runs `job` on the queue's thread once `delay` has passed. The timer is
    // armed through the scheduler seam on the main thread, so virtual time
    // moves it in tests. Safe from any thread.
    void after(common::Duration delay, std::function<void()> job);

    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] QThread *thread() const { return _thread; }

private:
    QThread *_thread;
    QObject *_worker;
};

// Runs `job` on the main thread and returns at once. Safe from any thread.
void postToMainThread(std::function<void()> job);
// Whether the caller runs on the application's main thread.
[[nodiscard]] bool onMainThread();

} // namespace runner
