#pragma once

#include <functional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace updater {

// The application's writer of `updater.log`, the plain-text story of an
// update that the installer appends to as well. Lines read
// "[<unix seconds>] app: <message>".
class UpdateLog
{
public:
    using Clock = std::function<qint64()>;

    // `clock` gives milliseconds since the Unix epoch; the scheduler's by default.
    explicit UpdateLog(QString directory, Clock clock = {});

    [[nodiscard]] QString filePath() const;
    // Appends one line, flushed. Never fails: a line that cannot be written is lost.
    void write(const QString &message) const;
    // Keeps only the last 128 KiB, from a line start, once the file passed 256 KiB.
    void trimIfNeeded() const;

private:
    QString _directory;
    Clock _clock;
};

// The `updates` directory of the application-support directory.
[[nodiscard]] QCoro::Task<QString> resolveUpdateLogDir();

// The path with the user's home directory replaced by "~".
[[nodiscard]] QString redactPath(const QString &path);
// Scheme, host, a non-default port and the file name when it looks like a
// package; everything else of the address stays out of the log.
[[nodiscard]] QString redactUrl(const QString &url);

} // namespace updater
