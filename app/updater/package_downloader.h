#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "qel_export.h"
#include "updater/updater_constants.h"

class QIODevice;
class QNetworkAccessManager;

namespace updater {

// The server answered a range request with 416.
class RangeNotSatisfiableException : public common::Error
{
public:
    RangeNotSatisfiableException() : common::Error(QStringLiteral("range not satisfiable")) { }
};

// The server sent the whole file, or a range that does not continue the
// bytes on disk.
class RangeIgnoredException : public common::Error
{
public:
    RangeIgnoredException() : common::Error(QStringLiteral("range ignored")) { }
};

struct PackageDownloadRequest
{
    QString url;
    // The open partial file at its end; the caller flushes and closes it.
    QIODevice *sink = nullptr;
    qint64 resumeFrom = 0;
    // The release's size; 0 when unknown. It bounds what the file may reach
    // and how long the transfer may take.
    qint64 expectedSize = 0;
    // What bounds them when the size is unknown.
    qint64 sizeCeiling = unsizedPackageCeiling;
    std::optional<QString> ifRangeEtag;
    std::function<QCoro::Task<void>(std::optional<QString>)> onResponseEtag;
    std::function<void(qint64 received, qint64 total)> onReceive;
    std::function<bool()> isCancelled;
};

// The longest a package transfer of `bytes` may take: generous enough for
// a slow link, but a trickle cannot keep it open for ever.
[[nodiscard]] std::chrono::milliseconds packageTransferDeadline(qint64 bytes);

// One package request: the response's ETag, or none when it had none or the
// request was cancelled. Raises the transport's failure, a range exception,
// common::NetworkException "download stalled", a NetworkException (too
// large) for an answer that announces or brings more than the size, or the
// ceiling when the size is unknown (nothing beyond it reaches the sink), and
// one (time-out) when the transfer outlasts packageTransferDeadline of it.
using PackageDownloader = std::function<QCoro::Task<std::optional<QString>>(PackageDownloadRequest)>;

class QEL_EXPORT HttpPackageDownloader
{
public:
    // The two operations keep their documented names, underscore included.
    // NOLINTNEXTLINE(readability-identifier-naming)
    [[nodiscard]] static QCoro::Task<std::optional<QString>> _download(PackageDownloadRequest request);
    [[nodiscard]] static QString _ua(); // NOLINT(readability-identifier-naming)

    struct BodiesInFlight
    {
        int requests = 0;
        qint64 bytes = 0;
    };
    // The requests of the process that are past their answer's head and
    // read its body, with the body bytes they have taken so far. A test
    // compares it with what its server sent to know that a request now
    // waits on time only.
    [[nodiscard]] static BodiesInFlight bodiesInFlight();

private:
    [[nodiscard]] static QNetworkAccessManager *_client();
};

} // namespace updater
