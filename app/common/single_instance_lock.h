#pragma once

#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"

namespace common {

class AppPath;

// Keeps a second copy of the application from running: an exclusive lock on
// "Kestrix.lock" in the home directory, held by an open file until the
// process ends.
class SingleInstanceLock : public common::ProcessInstance<SingleInstanceLock>
{
public:
    enum class Outcome {
        acquired,
        // Another process holds the lock: a second instance.
        heldElsewhere,
        // The lock file could not be made, opened or locked.
        failed,
    };

    struct Result
    {
        Outcome outcome = Outcome::failed;
        QString error;
    };

    // Exit code of a second instance.
    static constexpr int secondInstanceExitCode = 0;
    // Exit code when the lock could not be taken for another reason.
    static constexpr int failureExitCode = 1;

    // Uses the process-wide paths when `paths` is null.
    explicit SingleInstanceLock(AppPath *paths = nullptr);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // True when this process now holds the lock; every failure gives false.
    [[nodiscard]] QCoro::Task<bool> acquire();
    // The same step, telling a second instance apart from a failure. A
    // process that loses to another one changes nothing on disk.
    [[nodiscard]] QCoro::Task<Result> tryAcquire();
    [[nodiscard]] bool isHeld() const { return _fd >= 0; }

    // Nothing installed: the process ends naming the single-instance lock.
    [[nodiscard]] static SingleInstanceLock &fallbackInstance();

private:
    AppPath *_paths;
    int _fd = -1;
};

inline SingleInstanceLock &singleInstanceLock()
{
    return SingleInstanceLock::instance();
}

// The start-up step: takes the lock and gives nothing when this process may
// run on, or the exit code to end with. A second instance ends with 0; any
// other failure ends non-zero, and both write a boot-log line first.
[[nodiscard]] QCoro::Task<std::optional<int>> acquireSingleInstanceOrExitCode();

} // namespace common
