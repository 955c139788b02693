/*
 * Sends HTTP requests through one coroutine, sendGet, which sets the reply's own end against
 * time-outs, a cancel token, a byte cap and a failing sink, and reports how it ended as flags. The
 * general exchange hands that outcome on, while the downloads turn it into a response or an
 * exception. The public IP check starts one attempt per service and keeps the first usable answer.
 * Its attempts share one state object, whose completer fixes the result and whose own token stops
 * the requests still running.
 */
#include "request.h"

#include <algorithm>
#include <memory>

#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include "common/common_print.h"
#include "common/constants.h"
#include "common/exceptions.h"
#include "common/future_ext.h"
#include "common/kestrix_http_overrides.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

// The exchange's outcome with what only downloads can meet.
struct ReplyOutcome : HttpExchangeOutcome
{
    // Set when the sink took fewer bytes than it was offered.
    bool sinkFailed = false;
    bool tooLarge = false;
};

// How sendGet treats a reply: an overall time-out, a cap on the bytes a reply
// may announce or bring, and a sink that takes the body as it arrives, with a
// limit on the silence between two pieces.
struct GetOptions
{
    // Anything but "GET" goes out as a custom request carrying `body`.
    QByteArray method = QByteArrayLiteral("GET");
    QByteArray body;
    std::optional<Duration> timeout;
    std::optional<qint64> maxBytes;
    QIODevice *sink = nullptr;
    std::optional<Duration> idleTimeout;
    DownloadProgress progress;
};

// Sends a GET and waits for its end. The reply is aborted when a time-out
// passes (on the scheduler's time), `token` is cancelled first, the reply
// announces or brings more than the cap, or the sink refuses a piece of the body.
QCoro::Task<ReplyOutcome> sendGet(QNetworkAccessManager *client, QNetworkRequest request,
                                  std::optional<CancelToken> token, GetOptions options)
{
    struct Flags
    {
        bool timedOut = false;
        bool cancelled = false;
        bool sinkFailed = false;
        bool tooLarge = false;
        Timer idleTimer;
    };
    // Shared, because timer and cancel callbacks hold the flags too and may outlast this
    // coroutine's own use of them.
    auto flags = std::make_shared<Flags>();
    // The pointer turns null if the reply is deleted during the wait, which the callbacks and the
    // code after the wait test for.
    QPointer<QNetworkReply> reply = options.method == "GET"
                                        ? client->get(request)
                                        : client->sendCustomRequest(request, options.method, options.body);
    Completer<Unit> finished;
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.complete({}); });
    // A reply deleted before it finishes must also end the wait, or the co_await below would not
    // resume.
    QObject::connect(reply, &QObject::destroyed, client, [finished]() mutable { finished.complete({}); });
    const auto abortAfter = [reply, flags](Duration limit) {
        return scheduler().singleShot(limit, [reply, flags] {
            if (reply && reply->isRunning()) {
                // The flag goes up before abort, because abort emits finished and the coroutine
                // may then go on to copy the flags. The other abort handlers keep the same order.
                flags->timedOut = true;
                reply->abort();
            }
        });
    };
    if (options.maxBytes) {
        const qint64 limit = *options.maxBytes;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, flags, limit](qint64 received, qint64 total) {
            // The total is -1 when no size is announced, so then only the received bytes count.
            // With a limit of 1000, an announced 1001 aborts at the first progress signal, while
            // exactly 1000 passes.
            if ((received > limit || total > limit) && reply && reply->isRunning()) {
                flags->tooLarge = true;
                reply->abort();
            }
        });
    }
    if (options.progress) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, options.progress);
    }
    Timer timer;
    if (options.timeout) {
        timer = abortAfter(*options.timeout);
    }
    if (options.idleTimeout) {
        // Armed before anything has arrived, so silence at the start counts too.
        flags->idleTimer = abortAfter(*options.idleTimeout);
    }
    if (options.sink) {
        QIODevice *sink = options.sink;
        const std::optional<Duration> idle = options.idleTimeout;
        QObject::connect(reply, &QIODevice::readyRead, reply, [reply, sink, flags, idle, abortAfter] {
            if (!reply || flags->sinkFailed) {
                return;
            }
            // Each piece starts the silence limit afresh: with 60 s, pieces after 50 s and 100 s
            // keep the download running. The old timer has to be cancelled, or it would still
            // abort at 60 s.
            if (idle) {
                flags->idleTimer->cancel();
                flags->idleTimer = abortAfter(*idle);
            }
            const QByteArray piece = reply->readAll();
            // A short write and the -1 of a failed one both count as a refusal. Later pieces are
            // then ignored, so the sink gets no data after a gap.
            if (sink->write(piece) != piece.size()) {
                flags->sinkFailed = true;
                reply->abort();
            }
        });
    }
    CancelToken::Registration registration = 0;
    if (token) {
        registration = token->onCancel([reply, flags] {
            if (reply && reply->isRunning()) {
                flags->cancelled = true;
                reply->abort();
            }
        });
    }
    co_await finished.future();
    // Either timer is null when its limit was not given. The idle timer is read from the flags
    // because each piece may have replaced it.
    for (const Timer &pending : {timer, flags->idleTimer}) {
        if (pending) {
            pending->cancel();
        }
    }
    if (token && registration != 0) {
        token->removeCallback(registration);
    }
    ReplyOutcome outcome;
    outcome.timedOut = flags->timedOut;
    outcome.cancelled = flags->cancelled;
    outcome.sinkFailed = flags->sinkFailed;
    outcome.tooLarge = flags->tooLarge;
    // Nothing can be read from a reply that is gone, so callers see this case as a cancellation.
    if (!reply) {
        outcome.error = QNetworkReply::OperationCanceledError;
        outcome.errorText = u"the request was discarded"_s;
        outcome.cancelled = true;
        co_return outcome;
    }
    outcome.error = reply->error();
    outcome.errorText = reply->errorString();
    // Without an HTTP status the attribute is invalid and toInt gives 0, which the download takes
    // as no status.
    outcome.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        outcome.headers.append({name, value});
    }
    if (reply->isOpen()) {
        // With a sink, this is only what readyRead has not yet passed on, and an empty rest writes
        // 0 of 0 bytes and succeeds. Without one, nothing has been read before and this is the
        // whole body.
        const QByteArray rest = reply->readAll();
        if (!options.sink) {
            outcome.body = rest;
        } else if (!outcome.sinkFailed && options.sink->write(rest) != rest.size()) {
            outcome.sinkFailed = true;
        }
    }
    // Deletion waits for the event loop, since this code may be running inside the reply's own
    // finished signal.
    reply->deleteLater();
    co_return outcome;
}

} // namespace

QCoro::Task<HttpExchangeOutcome> exchange(QNetworkAccessManager *client, QNetworkRequest request, QByteArray method,
                                          QByteArray body, std::optional<CancelToken> token,
                                          std::optional<Duration> timeout)
{
    // A redirect never takes the request's headers (its Authorization) or
    // its body (a sign-in's password) to another origin; a caller may ask
    // for less (no redirect at all).
    if (!request.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid()) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    GetOptions options;
    options.method = std::move(method);
    options.body = std::move(body);
    options.timeout = timeout;
    ReplyOutcome outcome = co_await sendGet(client, std::move(request), std::move(token), std::move(options));
    // Drops the two download-only flags, which cannot be set here: exchange gives neither a cap
    // nor a sink.
    co_return std::move(static_cast<HttpExchangeOutcome &>(outcome));
}

// Qt's error texts name the full address; keep the query out of them.
QString redactedErrorText(QString text, const QUrl &url)
{
    const QString safe = loggableUrl(url);
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        // Replacing an empty text would insert the safe form between all the characters of the
        // message.
        if (!form.isEmpty()) {
            text.replace(form, safe);
        }
    }
    return redactSecrets(text);
}

namespace {

// Held jointly by the attempts, the waiting check and the caller's cancel callback, so an attempt
// that ends after the check has returned still finds it.
struct IpCheckState
{
    Completer<IpCheckResult> result;
    qsizetype failures = 0;
    qsizetype total = 0;
    // Tells the caller's cancellation apart from the check stopping its own losers.
    bool callerCancelled = false;
    // Aborts every attempt still running.
    CancelToken attempts;
};

// Nobody awaits this coroutine, so it takes the service and the state by value and reports through
// the state alone. An attempt completes the result, adds to the failures, or leaves without effect
// when the result is already fixed.
QCoro::Task<void> runIpAttempt(QNetworkAccessManager *client, IpService service, std::shared_ptr<IpCheckState> state)
{
    QNetworkRequest request(service.url);
    request.setRawHeader("User-Agent", http::browserUserAgent.toUtf8());
    const ReplyOutcome outcome =
        co_await sendGet(client, request, state->attempts, {.timeout = limits::ipCheckTimeout});
    if (state->result.isCompleted()) {
        co_return; // a loser: its outcome does not count
    }
    if (outcome.cancelled) {
        // After the caller's cancellation the first attempt to arrive here completes the result;
        // the ones after it turn back at the check above.
        if (state->callerCancelled) {
            state->result.complete(IpCheckResult::error(u"cancelled"_s));
        }
        co_return;
    }
    // Only status 200 with a body can win; a 204, say, is counted as a failure.
    if (outcome.error == QNetworkReply::NoError && outcome.statusCode == 200 && !outcome.body.isEmpty()) {
        try {
            const auto reply =
                nlohmann::json::parse(outcome.body.constData(), outcome.body.constData() + outcome.body.size());
            // The reply is read before complete is called, so a missing key throws while the
            // result is still open to the other services.
            state->result.complete(IpCheckResult::success(readPublicIpInfo(service.shape, reply)));
            co_return;
        } catch (const std::exception &) {
            // An unreadable answer counts as a failure of this service.
        }
    }
    state->failures += 1;
    // With seven services, six failures leave the result open for the last one, and the seventh
    // completes it with nothing.
    if (state->failures == state->total) {
        state->result.complete(IpCheckResult::success(std::nullopt));
    }
}

} // namespace

// Gives the first match in the order received; later headers of the same name are not looked at.
std::optional<QByteArray> HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

PublicIpInfo readPublicIpInfo(IpInfoShape shape, const nlohmann::json &reply)
{
    // The keys start as those of ipCountryCode, and each other shape replaces only what differs.
    const char *ipKey = "ip";
    const char *countryKey = "country_code";
    switch (shape) {
    case IpInfoShape::ipCountryCode:
        break;
    case IpInfoShape::ipCc:
        countryKey = "cc";
        break;
    case IpInfoShape::queryCountryCode:
        ipKey = "query";
        countryKey = "countryCode";
        break;
    case IpInfoShape::ipCountry:
        countryKey = "country";
        break;
    }
    if (!reply.is_object()) {
        throw FormatException(u"invalid json"_s);
    }
    const auto ip = reply.find(ipKey);
    const auto country = reply.find(countryKey);
    // The comparisons with end() must come first, since a missing key leaves an iterator that may
    // not be dereferenced. A null value is not a string and is refused as well.
    if (ip == reply.end() || country == reply.end() || !ip->is_string() || !country->is_string()) {
        throw FormatException(u"invalid json"_s);
    }
    return {QString::fromStdString(ip->get<std::string>()), QString::fromStdString(country->get<std::string>())};
}

QString uaWithBuild(const QString &version, const QString &build)
{
    // Version 1.2.3 with build 45 gives "Qel/v1.2.3+45 Platform/macos".
    return u"Qel/v"_s + version + u"+"_s + build + u" Platform/macos"_s;
}

// The IP check and the downloads each have a client of their own, both owned by this object.
Request::Request()
    : _infoClient(KestrixHttpOverrides::createHttpClient()),
      _downloadClient(KestrixHttpOverrides::createHttpClient()),
      _ipServices(defaultIpServices())
{ }

// Both clients must be idle by now, because sendGet uses its client until the reply has ended.
Request::~Request()
{
    delete _infoClient;
    delete _downloadClient;
}

QList<IpService> Request::defaultIpServices()
{
    // Each shape has to match the keys its service answers with, or that service's attempts count
    // as failures. The order gives no preference, as all are asked at once.
    return {
        {QUrl(u"https://ipwho.is/"_s), IpInfoShape::ipCountryCode},
        {QUrl(u"https://api.myip.com/"_s), IpInfoShape::ipCc},
        {QUrl(u"https://ipapi.co/json"_s), IpInfoShape::ipCountryCode},
        {QUrl(u"https://ident.me/json"_s), IpInfoShape::ipCc},
        {QUrl(u"http://ip-api.com/json"_s), IpInfoShape::queryCountryCode},
        {QUrl(u"https://api.ip.sb/geoip"_s), IpInfoShape::ipCountryCode},
        {QUrl(u"https://ipinfo.io/json"_s), IpInfoShape::ipCountry},
    };
}

QString Request::userAgent() const
{
    // The source is asked anew on every call, so a changed value applies from the next download.
    if (_userAgentSource) {
        return _userAgentSource();
    }
    return uaWithBuild(QStringLiteral(QEL_VERSION), QStringLiteral(QEL_BUILD_NUMBER));
}

// The outcome is tested in a fixed order: cancellation, size, status, sink, then the transport
// error. An abort leaves a transport error behind too, so testing that one earlier would hide the
// real cause.
QCoro::Task<HttpResponse> Request::_download(QUrl url, std::optional<CancelToken> cancelToken, DownloadLimits limits,
                                             QIODevice *sink, DownloadProgress progress)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent().toUtf8());
    GetOptions options{.timeout = limits.timeout, .maxBytes = limits.maxBytes, .progress = std::move(progress)};
    // The silence limit applies only to streamed downloads; a download into memory has just the
    // limits its caller gave.
    if (sink) {
        options.sink = sink;
        options.idleTimeout = downloadIdleTimeout;
    }
    const ReplyOutcome outcome = co_await sendGet(_downloadClient, request, cancelToken, options);
    if (outcome.cancelled) {
        throw NetworkException(NetworkException::Kind::cancelled, u"cancelled"_s);
    }
    // The second test catches a body that passed the cap when the reply was no longer running and
    // so was not aborted. Reading the cap in the message is sound, as neither test can hold
    // without one.
    if (outcome.tooLarge || (limits.maxBytes && outcome.body.size() > *limits.maxBytes)) {
        throw NetworkException(NetworkException::Kind::tooLarge, u"the reply from "_s + loggableUrl(url)
                                                                     + u" is larger than "_s
                                                                     + QString::number(*limits.maxBytes) + u" bytes"_s);
    }
    // Qt reports a 404 as an error as well, so the status is tested first to keep its code in the
    // exception. Status 0 goes on to the transport error.
    if (outcome.statusCode != 0 && (outcome.statusCode < 200 || outcome.statusCode > 299)) {
        throw NetworkException(NetworkException::Kind::badResponse,
                               u"HTTP "_s + QString::number(outcome.statusCode) + u" from "_s + loggableUrl(url),
                               outcome.statusCode);
    }
    if (outcome.sinkFailed) {
        throw Error(u"Cannot store the download from "_s + loggableUrl(url) + u": "_s + sink->errorString());
    }
    if (outcome.error != QNetworkReply::NoError) {
        // A limit on the scheduler's time ends in an abort, which Qt reports as a cancelled
        // operation, so the flag is needed beside Qt's own time-out error.
        const bool timedOut = outcome.timedOut || outcome.error == QNetworkReply::TimeoutError;
        throw NetworkException(timedOut ? NetworkException::Kind::timeout : NetworkException::Kind::connection,
                               redactedErrorText(outcome.errorText, url));
    }
    co_return HttpResponse{outcome.statusCode, outcome.headers, outcome.body};
}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(QUrl url, std::optional<CancelToken> cancelToken,
                                                         DownloadLimits limits)
{
    return _download(std::move(url), std::move(cancelToken), limits, nullptr);
}

QCoro::Task<HttpResponse> Request::downloadToDevice(QUrl url, QIODevice *sink, std::optional<CancelToken> cancelToken,
                                                    DownloadProgress progress)
{
    // The empty limits mean no overall time-out and no cap, so a long download may run on while
    // data keeps arriving.
    return _download(std::move(url), std::move(cancelToken), {}, sink, std::move(progress));
}

QCoro::Task<HttpResponse> Request::getTextResponseForUrl(QUrl url, std::optional<CancelToken> cancelToken)
{
    return _download(std::move(url), std::move(cancelToken), {}, nullptr);
}

QCoro::Task<IpCheckResult> Request::checkIp(std::optional<CancelToken> cancelToken)
{
    if (cancelToken && cancelToken->isCancelled()) {
        co_return IpCheckResult::error(u"cancelled"_s);
    }
    // With no service there would be no attempt to complete the result, and the wait below would
    // not end.
    if (_ipServices.isEmpty()) {
        co_return IpCheckResult::success(std::nullopt);
    }
    auto state = std::make_shared<IpCheckState>();
    // Set before the first attempt starts, since attempts compare their failures with it.
    state->total = _ipServices.size();
    CancelToken::Registration registration = 0;
    if (cancelToken) {
        registration = cancelToken->onCancel([state] {
            // The flag must be set before the cancel, because the aborted attempts read it to
            // decide whether to report "cancelled".
            state->callerCancelled = true;
            state->attempts.cancel();
        });
    }
    for (const IpService &service : std::as_const(_ipServices)) {
        // A QCoro task starts at once and runs on after its Task object is dropped, so the loop
        // sends all requests without waiting for one.
        runIpAttempt(_infoClient, service, state);
    }
    IpCheckResult result = co_await state->result.future();
    // The answer is fixed: stop the requests that lost.
    state->attempts.cancel();
    if (cancelToken) {
        // The callback is removed first, so that cancelling the caller's token does not run it
        // again. The token is used up afterwards, and another check given it returns "cancelled"
        // at once.
        cancelToken->removeCallback(registration);
        cancelToken->cancel();
    }
    co_return result;
}

bool NetworkInterfaceExt::isWifi(const QString &interfaceName)
{
    const QString name = interfaceName.toLower();
    // The last two names must match whole: "wlan1" counts as Wi-Fi, "en1" does not.
    return name.contains(u"wlan"_s) || name.contains(u"wi-fi"_s) || name == u"en0"_s || name == u"eth0"_s;
}

bool NetworkInterfaceExt::isWifi(const QNetworkInterface &networkInterface)
{
    return isWifi(networkInterface.name());
}

bool NetworkInterfaceExt::includesIPv4(const QList<QHostAddress> &addresses)
{
    // An empty list gives false.
    return std::any_of(addresses.cbegin(), addresses.cend(),
                       [](const QHostAddress &address) { return address.protocol() == QAbstractSocket::IPv4Protocol; });
}

bool NetworkInterfaceExt::includesIPv4(const QNetworkInterface &networkInterface)
{
    QList<QHostAddress> addresses;
    for (const auto &entry : networkInterface.addressEntries()) {
        addresses.append(entry.ip());
    }
    return includesIPv4(addresses);
}

Request &Request::fallbackInstance()
{
    // This call does not return, so the function needs no return statement.
    common::missingProcessInstance("request client");
}

} // namespace common
