/*
 * Takes an exclusive flock on the lock file and turns the result into a decision to run on or
 * exit. The lock belongs to the open descriptor, not to the file's existence, so a file left by an
 * ended process blocks nobody. The descriptor is stored once the lock is won and stays open for
 * the object's lifetime.
 */
#include "single_instance_lock.h"

#include <cerrno>
#include <cstring>

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/app_path.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(AppPath *paths) : _paths(paths) { }

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing the descriptor gives up the lock; the file stays on disk.
    if (_fd >= 0) {
        ::close(_fd);
    }
}

QCoro::Task<bool> SingleInstanceLock::acquire()
{
    const Result result = co_await tryAcquire();
    co_return result.outcome == Outcome::acquired;
}

QCoro::Task<SingleInstanceLock::Result> SingleInstanceLock::tryAcquire()
{
    // A second open in this process would get a lock of its own that conflicts with the one held,
    // and report another instance.
    if (_fd >= 0) {
        co_return Result{Outcome::acquired, {}};
    }
    QString path;
    try {
        path = co_await (_paths ? *_paths : appPath()).lockFilePath();
    } catch (const std::exception &error) {
        co_return Result{Outcome::failed, QString::fromUtf8(error.what())};
    }
    // Opened without truncation: a process that loses the race must leave
    // the winner's file as it is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A symbolic link at the path ends here too, since O_NOFOLLOW makes the open fail.
    if (fd < 0) {
        co_return Result{Outcome::failed, u"cannot open "_s + path + u": "_s + systemError(errno)};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as close may overwrite errno.
        const int error = errno;
        ::close(fd);
        // With LOCK_NB a taken lock gives this error at once instead of waiting.
        if (error == EWOULDBLOCK) {
            co_return Result{Outcome::heldElsewhere, u"another instance holds "_s + path};
        }
        co_return Result{Outcome::failed, u"cannot lock "_s + path + u": "_s + systemError(error)};
    }
    // Held now: empty the file as the previous holder may have left content.
    (void)::ftruncate(fd, 0);
    // Set last, so isHeld() is true just when the lock was won.
    _fd = fd;
    co_return Result{Outcome::acquired, {}};
}

QCoro::Task<std::optional<int>> acquireSingleInstanceOrExitCode()
{
    const SingleInstanceLock::Result result = co_await singleInstanceLock().tryAcquire();
    switch (result.outcome) {
    case SingleInstanceLock::Outcome::acquired:
        co_return std::nullopt;
    case SingleInstanceLock::Outcome::heldElsewhere:
        bootLog(u"another instance is running, exiting"_s);
        co_return SingleInstanceLock::secondInstanceExitCode;
    case SingleInstanceLock::Outcome::failed:
        break;
    }
    bootLog(u"FATAL: single-instance lock failed: "_s + result.error);
    co_return SingleInstanceLock::failureExitCode;
}

SingleInstanceLock &SingleInstanceLock::fallbackInstance()
{
    common::missingProcessInstance("single-instance lock");
}

} // namespace common
