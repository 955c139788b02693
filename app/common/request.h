#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "common/cancel_token.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "qel_export.h"

class QIODevice;
class QNetworkAccessManager;
class QNetworkInterface;

namespace common {

// A streamed download fails when the server sends nothing for this long.
inline constexpr std::chrono::milliseconds downloadIdleTimeout{60000};

struct HttpResponse
{
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header, compared without case; nothing when absent.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    [[nodiscard]] QString text() const { return QString::fromUtf8(body); }
};

// How one HTTP exchange ended, as the transport saw it.
struct HttpExchangeOutcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    // 0 when no reply arrived.
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool timedOut = false;
    bool cancelled = false;
};

// Sends one request with `method` (and `body` unless it is a GET) and waits
// for its end, reading the whole reply. Unless the request names its own
// redirect policy, only redirects within the request's origin are followed:
// one to another origin ends the exchange with that redirect's status. The
// reply is aborted when `timeout`
// passes on the scheduler's time or `token` is cancelled first. Never
// raises; `client` must outlive the exchange.
[[nodiscard]] QCoro::Task<HttpExchangeOutcome> exchange(QNetworkAccessManager *client, QNetworkRequest request,
                                                        QByteArray method = QByteArrayLiteral("GET"),
                                                        QByteArray body = {},
                                                        std::optional<CancelToken> token = std::nullopt,
                                                        std::optional<Duration> timeout = std::nullopt);

// A transport error text with the address's query and user information
// replaced, as loggableUrl shows the address, and secrets redacted.
[[nodiscard]] QString redactedErrorText(QString text, const QUrl &url);

// The response shapes of the public IP services: the keys of the address and
// of the country code.
enum class IpInfoShape {
    ipCountryCode, // "ip", "country_code"
    ipCc, // "ip", "cc"
    queryCountryCode, // "query", "countryCode"
    ipCountry, // "ip", "country"
};

struct PublicIpInfo
{
    QString ip;
    QString countryCode;

    bool operator==(const PublicIpInfo &) const = default;
};

// Reads one service's reply; raises FormatException "invalid json" when a
// key is missing or does not hold a text.
[[nodiscard]] PublicIpInfo readPublicIpInfo(IpInfoShape shape, const nlohmann::json &reply);

struct IpService
{
    QUrl url;
    IpInfoShape shape = IpInfoShape::ipCountryCode;
};

// Success with an address, success with nothing (no service answered), or
// the error "cancelled".
struct IpCheckResult
{
    bool isSuccess = true;
    std::optional<PublicIpInfo> ipInfo;
    QString message;

    [[nodiscard]] static IpCheckResult success(std::optional<PublicIpInfo> info) { return {true, std::move(info), {}}; }
    [[nodiscard]] static IpCheckResult error(QString message) { return {false, std::nullopt, std::move(message)}; }
};

// "Qel/v" + version + "+" + build + " Platform/macos".
[[nodiscard]] QString uaWithBuild(const QString &version, const QString &build);

// Bounds of one download. A reply that announces or delivers more than
// `maxBytes` is aborted as it arrives; one that has not ended after `timeout`
// (on the scheduler's time) is aborted as timed out.
struct DownloadLimits
{
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<qint64> maxBytes;
};

// What a download reports as its body arrives: the bytes received so far and
// the size the server announced, -1 when it announced none.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// The application's small HTTP facade: downloads of user-given addresses
// with the application's user agent, and the public IP check. Every request
// takes the process-wide proxy decision and trusted roots.
class QEL_EXPORT Request : public common::ProcessInstance<Request>
{
public:
    Request();
    ~Request();
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    // GET of a byte body. Raises NetworkException for no answer, a status
    // outside 200 to 299, a cancellation or a reply beyond the limits; its
    // text never holds the query.
    [[nodiscard]] QCoro::Task<HttpResponse> getFileResponseForUrl(QUrl url, std::optional<CancelToken> cancelToken = {},
                                                                  DownloadLimits limits = {});
    // The same GET with the body written to `sink` (open for writing, kept
    // alive by the caller) piece by piece as it arrives; the response comes
    // back without a body. Also raises NetworkException (time-out) when the
    // server sends nothing for a minute, and Error when the sink refuses a
    // write. What reached the sink before a failure stays there. `progress`,
    // when given, hears of each piece that arrives.
    [[nodiscard]] QCoro::Task<HttpResponse> downloadToDevice(QUrl url, QIODevice *sink,
                                                             std::optional<CancelToken> cancelToken = {},
                                                             DownloadProgress progress = {});
    // The same for a text body (read with HttpResponse::text).
    [[nodiscard]] QCoro::Task<HttpResponse> getTextResponseForUrl(QUrl url,
                                                                  std::optional<CancelToken> cancelToken = {});

    // Asks every IP service at once, each within 10 s, and gives the first
    // good answer; the other requests are then aborted and their outcomes
    // ignored. All failing gives success with nothing; a cancellation of the
    // caller's token gives the error "cancelled". The caller's token is
    // cancelled once the answer is known. Never raises.
    [[nodiscard]] QCoro::Task<IpCheckResult> checkIp(std::optional<CancelToken> cancelToken = {});

    void setIpServices(QList<IpService> services) { _ipServices = std::move(services); }
    [[nodiscard]] const QList<IpService> &ipServices() const { return _ipServices; }
    [[nodiscard]] static QList<IpService> defaultIpServices();

    // The application user agent of downloads (the global state's "ua");
    // by default the one of this build.
    void setUserAgentSource(std::function<QString()> source) { _userAgentSource = std::move(source); }
    [[nodiscard]] QString userAgent() const;

    // Nothing installed: the process ends naming the request client.
    [[nodiscard]] static Request &fallbackInstance();

private:
    [[nodiscard]] QCoro::Task<HttpResponse> _download(QUrl url, std::optional<CancelToken> cancelToken,
                                                      DownloadLimits limits, QIODevice *sink,
                                                      DownloadProgress progress = {});

    QNetworkAccessManager *_infoClient;
    QNetworkAccessManager *_downloadClient;
    QList<IpService> _ipServices;
    std::function<QString()> _userAgentSource;
};

inline Request &request()
{
    return Request::instance();
}

// Interface tests of the local-address lookup.
struct NetworkInterfaceExt
{
    // The name in lower case contains "wlan" or "wi-fi", or is "en0" or "eth0".
    [[nodiscard]] static bool isWifi(const QString &interfaceName);
    [[nodiscard]] static bool isWifi(const QNetworkInterface &networkInterface);
    [[nodiscard]] static bool includesIPv4(const QList<QHostAddress> &addresses);
    [[nodiscard]] static bool includesIPv4(const QNetworkInterface &networkInterface);
};

} // namespace common
