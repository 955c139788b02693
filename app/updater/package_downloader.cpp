/*
 * Streams one package over HTTP into an open sink, and can continue a partial file with a Range
 * request. Signal handlers and timers only set flags in a shared Watch and wake the coroutine in
 * _download, which tests those flags each time it resumes. It first waits for the response head,
 * checks status, range and size, and passes the ETag on; only then does it drain the body piece by
 * piece. Answers that cannot be appended to the partial file end in exceptions before the sink is
 * touched. Requests share one network client and one process-wide count of the bodies being read.
 */
#include "package_downloader.h"

#include <algorithm>

#include <QtCore/QIODevice>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include "common/exceptions.h"
#include "common/kestrix_http_overrides.h"
#include "common/request.h"
#include "common/run_identity.h"
#include "common/scheduler.h"
#include "core/global_state.h"

namespace updater {

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds headersTimeout{15000};
constexpr std::chrono::milliseconds stallTimeout{30000};
constexpr std::chrono::milliseconds cancelPollInterval{200};
constexpr qint64 readPiece = 256 * 1024;
// What the transport may hold for us before it waits for the disk.
constexpr qint64 replyBufferSize = 1024 * 1024;
// A package transfer may take this long plus one second for every
// `slowestRate` bytes.
constexpr std::chrono::milliseconds transferDeadlineBase{10 * 60 * 1000};
constexpr qint64 slowestRate = 16 * 1024;

// What happened to the reply since the transfer last looked, and a way to
// wait for the next such thing.
struct Watch
{
    // Nothing clears these flags, so an event that comes while nobody waits is still seen at the
    // next test.
    bool headers = false;
    bool finished = false;
    bool cancelled = false;
    bool headersLate = false;
    bool stalled = false;
    bool overdue = false;
    std::optional<common::Completer<common::Unit>> waiter;

    // The waiter is taken out before it is completed: if completing resumes the coroutine at once,
    // its next call to next() must find the slot empty, or the reset would throw away the new
    // waiter.
    void notify()
    {
        if (waiter) {
            auto woken = *waiter;
            waiter.reset();
            woken.complete({});
        }
    }
    // An event that came earlier does not complete this future, so test the flags before awaiting
    // it.
    [[nodiscard]] common::Completer<common::Unit>::Awaiter next()
    {
        if (!waiter) {
            waiter.emplace();
        }
        return waiter->future();
    }
};

std::optional<QString> headerText(QNetworkReply *reply, const QByteArray &name)
{
    if (!reply->hasRawHeader(name)) {
        return std::nullopt;
    }
    return QString::fromUtf8(reply->rawHeader(name));
}

// The total size a 206 answer states for a request from `from`; raises
// RangeIgnoredException when the range does not continue at `from`.
qint64 rangeTotal(const std::optional<QString> &contentRange, qint64 from)
{
    static const QRegularExpression pattern(uR"(^bytes\s+(\d+)-(\d+)/(\d+|\*)$)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    // A missing header becomes an empty string, which cannot match and so counts as an ignored
    // range.
    const auto match = pattern.match(contentRange.value_or(QString()).trimmed());
    if (!match.hasMatch()) {
        throw RangeIgnoredException();
    }
    bool firstOk = false;
    bool lastOk = false;
    const qint64 first = match.captured(1).toLongLong(&firstOk);
    const qint64 last = match.captured(2).toLongLong(&lastOk);
    // For `from` = 100, "bytes 100-199/200" passes and returns 200, while "bytes 0-199/200" is
    // refused, since appending it would repeat the first 100 bytes. Numbers too big for 64 bits
    // clear the ok flags and are refused too.
    if (!firstOk || !lastOk || first != from || last < first) {
        throw RangeIgnoredException();
    }
    // A server may leave the total open with "*"; 0 then means unknown and passes the caller's
    // size check.
    if (match.captured(3) == u"*"_s) {
        return 0;
    }
    bool totalOk = false;
    const qint64 total = match.captured(3).toLongLong(&totalOk);
    // `last` is the index of the final byte, so a file of 200 bytes ends at 199 at the latest.
    if (!totalOk || last >= total) {
        throw RangeIgnoredException();
    }
    return total;
}

common::NetworkException tooLargeFailure(qint64 limit, bool sized)
{
    const QString bound = sized ? u"its "_s + QString::number(limit) + u" bytes"_s
                                : u"the "_s + QString::number(limit) + u" bytes allowed without a stated size"_s;
    return common::NetworkException(common::NetworkException::Kind::tooLarge, u"the package is larger than "_s + bound);
}

common::NetworkException overdueFailure()
{
    return common::NetworkException(common::NetworkException::Kind::timeout, u"download took too long"_s);
}

HttpPackageDownloader::BodiesInFlight bodies;

// Counts one request in `bodies` from its first look at the body to its end.
class BodyInFlight
{
public:
    BodyInFlight() { ++bodies.requests; }
    // Takes this request's own bytes back out, also when an exception ends the transfer, so the
    // totals cover running requests only.
    ~BodyInFlight()
    {
        --bodies.requests;
        bodies.bytes -= _bytes;
    }
    BodyInFlight(const BodyInFlight &) = delete;
    BodyInFlight &operator=(const BodyInFlight &) = delete;

    void add(qint64 bytes)
    {
        _bytes += bytes;
        bodies.bytes += bytes;
    }

private:
    qint64 _bytes = 0;
};

} // namespace

// 16 MiB gives 16777216 * 1000 / 16384 = 1024000 ms on top of the base of 600000 ms, about 27
// minutes. A negative size counts as 0 and leaves the base alone.
std::chrono::milliseconds packageTransferDeadline(qint64 bytes)
{
    return transferDeadlineBase + std::chrono::milliseconds(std::max<qint64>(bytes, 0) * 1000 / slowestRate);
}

HttpPackageDownloader::BodiesInFlight HttpPackageDownloader::bodiesInFlight()
{
    return bodies;
}

QNetworkAccessManager *HttpPackageDownloader::_client()
{
    // One client for the process, kept until it ends.
    static QNetworkAccessManager *client = common::KestrixHttpOverrides::createHttpClient();
    return client;
}

QString HttpPackageDownloader::_ua()
{
    const qint64 build = core::globalState().buildNumber();
    if (build < 1) {
        return u"Qel"_s;
    }
    return common::uaWithBuild(common::runIdentity().version, QString::number(build));
}

QCoro::Task<std::optional<QString>> HttpPackageDownloader::_download(PackageDownloadRequest args)
{
    const QUrl url(args.url);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", _ua().toUtf8());
    if (args.resumeFrom > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(args.resumeFrom) + '-');
        // With If-Range the server sends the whole file with status 200 when the ETag no longer
        // matches; the check for 206 below turns that into RangeIgnoredException.
        if (args.ifRangeEtag) {
            request.setRawHeader("If-Range", args.ifRangeEtag->toUtf8());
        }
    }
    // Zero turns off Qt's own transfer time-out; the timers below set the limits instead.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    // Shared with the handlers and timers, which hold their own reference and do not depend on the
    // coroutine frame for it.
    auto watch = std::make_shared<Watch>();
    QPointer<QNetworkReply> reply = _client()->get(request);
    reply->setReadBufferSize(replyBufferSize);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [watch] {
        watch->headers = true;
        watch->notify();
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [watch] {
        watch->headers = true;
        watch->notify();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [watch] {
        watch->finished = true;
        watch->notify();
    });

    auto isCancelled = [&args] { return args.isCancelled && args.isCancelled(); };
    // Cancellation is a question to the caller, not a signal, so it is polled. The flag is set
    // before abort(), which emits finished right away: the woken coroutine must already see the
    // cancellation. The timers below keep the same order.
    common::Timer poll = common::scheduler().periodic(cancelPollInterval, [watch, reply, isCancelled] {
        if (!watch->cancelled && isCancelled()) {
            watch->cancelled = true;
            if (reply && !reply->isFinished()) {
                reply->abort();
            }
            watch->notify();
        }
    });
    // This handle serves three limits in turn: the wait for the head, the wait for an error body
    // and the stall limit between pieces.
    common::Timer idle = common::scheduler().singleShot(headersTimeout, [watch, reply] {
        watch->headersLate = true;
        if (reply && !reply->isFinished()) {
            reply->abort();
        }
        watch->notify();
    });
    // What the file may reach: the release's size, or the ceiling of a
    // release without one.
    const bool sized = args.expectedSize > 0;
    // If this is 0, there is neither a size bound nor a deadline.
    const qint64 expected = sized ? args.expectedSize : std::max<qint64>(args.sizeCeiling, 0);
    common::Timer deadline;
    if (expected > 0) {
        // Only the missing bytes count: with 100 MiB expected and 60 MiB on disk, 40 MiB allow
        // 2560 s plus the base of 600 s. The min keeps the difference from going below zero when
        // the partial file is longer than expected.
        deadline = common::scheduler().singleShot(
            packageTransferDeadline(expected - std::min(args.resumeFrom, expected)), [watch, reply] {
                watch->overdue = true;
                if (reply && !reply->isFinished()) {
                    reply->abort();
                }
                watch->notify();
            });
    }
    // Runs on normal return and on exceptions alike. The reply is disconnected before the abort so
    // that its finished signal no longer reaches the handlers.
    const auto cleanup = qScopeGuard([&] {
        poll->cancel();
        if (idle) {
            idle->cancel();
        }
        if (deadline) {
            deadline->cancel();
        }
        if (reply) {
            reply->disconnect();
            // A reply that already carries an error (a status of 400 and
            // above) is closed by its deletion.
            if (!reply->isFinished() && reply->error() == QNetworkReply::NoError) {
                reply->abort();
            }
            reply->deleteLater();
        }
    });

    while (!watch->headers && !watch->finished && !watch->cancelled && !watch->headersLate && !watch->overdue) {
        co_await watch->next();
    }
    // Tested first because an abort also finishes the reply with an error, and a cancellation must
    // return none instead of raising that error.
    if (watch->cancelled) {
        co_return std::nullopt;
    }
    if (watch->overdue) {
        throw overdueFailure();
    }
    if (watch->headersLate) {
        throw common::NetworkException(common::NetworkException::Kind::timeout, u"connection timed out"_s);
    }
    idle->cancel();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status >= 400) {
        // The network layer reports an error status once the reply ends; a
        // reply let go before that reports it a second time, to a reply that
        // already carries an error. Its short body is awaited first.
        idle = common::scheduler().singleShot(headersTimeout, [watch] {
            watch->headersLate = true;
            watch->notify();
        });
        // Discarding the data makes room in the limited read buffer; an error body larger than
        // that buffer would otherwise never reach its end.
        while (reply && !watch->finished && !watch->cancelled && !watch->headersLate && !watch->overdue) {
            (void)reply->readAll();
            co_await watch->next();
        }
        idle->cancel();
    }
    if (status == 0) {
        throw common::NetworkException(common::NetworkException::Kind::connection,
                                       common::redactedErrorText(reply->errorString(), url));
    }
    if (status == 416) {
        throw RangeNotSatisfiableException();
    }
    if (status < 200 || status > 299) {
        throw common::NetworkException(common::NetworkException::Kind::badResponse,
                                       u"package request failed with status "_s + QString::number(status), status);
    }
    // Any other success status carries the file from its start, which must not be appended to the
    // bytes on disk.
    if (args.resumeFrom > 0 && status != 206) {
        throw RangeIgnoredException();
    }
    qint64 total = 0;
    // For a 206 the Content-Length covers only the part sent, so the size of the whole file comes
    // from Content-Range.
    if (status == 206) {
        total = rangeTotal(headerText(reply, "content-range"), args.resumeFrom);
    } else {
        bool ok = false;
        total = headerText(reply, "content-length").value_or(QString()).trimmed().toLongLong(&ok);
        total = ok ? total : 0;
    }
    // Refuses an announced excess before any byte is written; the count in the read loop catches
    // bodies whose size was unknown or understated.
    if (expected > 0 && total > expected) {
        throw tooLargeFailure(expected, sized);
    }
    const auto etag = headerText(reply, "etag");
    if (args.onResponseEtag) {
        try {
            auto told = args.onResponseEtag(etag);
            co_await std::move(told);
        } catch (...) {
            // The validator is only an aid for a later resume.
        }
    }

    // Unlike the other timers this one does not abort the reply, so the loop still drains what has
    // arrived before it reports the stall.
    auto armStall = [&] {
        idle = common::scheduler().singleShot(stallTimeout, [watch] {
            watch->stalled = true;
            watch->notify();
        });
    };
    armStall();
    BodyInFlight body;
    // Starts at the resume offset, so the size bound and the progress refer to the whole file.
    qint64 count = args.resumeFrom;
    while (true) {
        while (reply && reply->bytesAvailable() > 0) {
            if (isCancelled()) {
                co_return etag;
            }
            QByteArray piece = reply->read(readPiece);
            // With 1000 expected, 900 counted and a piece of 150, the piece is cut to 100: the
            // sink gets up to byte 1000 and then the transfer fails.
            const bool beyond = expected > 0 && count + piece.size() > expected;
            if (beyond) {
                piece.truncate(std::max<qint64>(expected - count, 0));
            }
            args.sink->write(piece);
            count += piece.size();
            if (beyond) {
                throw tooLargeFailure(expected, sized);
            }
            body.add(piece.size());
            if (args.onReceive) {
                args.onReceive(count, total);
            }
            idle->cancel();
            armStall();
        }
        // These tests follow the drain, so the tail of a finished body is not lost. Cancellation
        // and deadline come before `finished`, because their aborts set that flag as well.
        if (watch->cancelled) {
            co_return std::nullopt;
        }
        if (watch->overdue) {
            throw overdueFailure();
        }
        if (watch->finished) {
            break;
        }
        if (watch->stalled) {
            throw common::NetworkException(common::NetworkException::Kind::timeout, u"download stalled"_s);
        }
        co_await watch->next();
    }
    if (reply->error() != QNetworkReply::NoError) {
        throw common::NetworkException(common::NetworkException::Kind::connection,
                                       common::redactedErrorText(reply->errorString(), url));
    }
    co_return etag;
}

} // namespace updater
