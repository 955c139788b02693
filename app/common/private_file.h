#pragma once

#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <sys/types.h>

#include "common/scoped_hook.h"

// File operations for data that belongs to this user alone. None of them
// follows a symbolic link at the final path component, and none raises: a
// failure comes back as its text, success as none.

namespace common {

// Makes `path` a directory that only this user can enter: created with mode
// 0700 when missing (its parents with the default mode), refused when it is a
// symbolic link, not a directory or owned by someone else, and set back to
// 0700 when its mode is wider.
[[nodiscard]] std::optional<QString> ensurePrivateDirectory(const QString &path);

// Writes `bytes` whole to a new temporary file beside `path`, flushes it to
// disk, renames it over `path` and flushes the directory, so readers see the
// old or the new content, never a mix, also after a power loss. The file gets
// exactly `mode`.
[[nodiscard]] std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                                         mode_t mode = 0600);

// The same with the content made piece by piece, so that it never has to be
// held whole: `produce` is called once with a writer that appends one piece
// to the temporary file and gives false when the write failed. When
// `produce` gives false (or a write failed) the temporary file goes and
// `path` keeps its old content.
using PieceWriter = std::function<bool(QByteArrayView)>;
[[nodiscard]] std::optional<QString>
writeFileAtomically(const QString &path, const std::function<bool(const PieceWriter &)> &produce, mode_t mode = 0600);

// A free name beside `path` for a copy set aside because it could not be
// used: ".rejected-" and the time in milliseconds, so every rejected copy
// is kept.
[[nodiscard]] QString setAsideName(const QString &path);

// Removes the file (a missing one is fine) and flushes its directory, so
// the removal survives a power loss.
[[nodiscard]] std::optional<QString> removeFileDurably(const QString &path);

// Hears the path of every file or directory that is flushed to disk, just
// before the flush, while it is installed (tests record them).
using FlushObserver = std::function<void(const QString &path)>;
class ScopedFlushObserver : ScopedHook<FlushObserver>
{
public:
    explicit ScopedFlushObserver(FlushObserver observer);
};

struct FileReadResult
{
    enum class Status {
        ok,
        missing,
        failed
    };

    Status status = Status::failed;
    QByteArray bytes;
    QString error;
};

// Reads a regular file whole. A missing file is told apart from one that
// exists but cannot be read (or is a link, a directory, a device).
[[nodiscard]] FileReadResult readRegularFile(const QString &path);

// Removes the Unix-domain sockets in `directory` whose names match
// `pattern` (a wildcard), that belong to this user and that nobody listens
// on: what a run that was killed left behind. Anything else of the name (a
// socket in use, another user's, a file that is no socket) stays. Gives
// the paths removed.
QStringList removeStaleSockets(const QString &directory, const QString &pattern);

} // namespace common
