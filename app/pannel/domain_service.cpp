/*
 * Downloads a JSON list of addresses and walks it in listed order until one candidate answers.
 * Each entry's text goes through acceptedCandidateOrigin before a request is made to it, then
 * through _checkDomainAccessibility, which probes it over the same client. Every step is awaited
 * before the next begins, so the order of the list decides which working candidate wins.
 */
#include "domain_service.h"

#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

#include "common/common_print.h"
#include "common/kestrix_http_overrides.h"
#include "common/request.h"
#include "pannel/http_service.h"
#include "pannel/panel_json.h"
#include "pannel/pannel_constants.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// How much of the endpoint list's reply its debug line shows.
constexpr qsizetype loggedReplyChars = 2000;

} // namespace

DomainService::DomainService(QString endpointListUrl)
    : _client(createPanelHttpClient()), _endpointListUrl(std::move(endpointListUrl))
{ }

QCoro::Task<std::optional<QString>> DomainService::fetchValidDomain() const
{
    // The coroutine is static and gets its own copies of the client and the URL, so a running
    // discovery does not depend on this object staying alive.
    return _fetchValidDomain(_client, _endpointListUrl);
}

QCoro::Task<std::optional<QString>> DomainService::_fetchValidDomain(std::shared_ptr<QNetworkAccessManager> client,
                                                                     QString endpointListUrl)
{
    const QUrl listUrl(endpointListUrl);
    if (!listUrl.isValid()) {
        co_return std::nullopt;
    }
    const common::HttpExchangeOutcome reply = co_await common::exchange(client.get(), QNetworkRequest(listUrl), "GET",
                                                                        {}, std::nullopt, limits::discoveryTimeout);
    // Logged before the checks below, so refused replies are covered too.
    common::commonPrint().log(u"endpoint list "_s + common::loggableUrl(listUrl) + u": status "_s
                                  + QString::number(reply.statusCode) + u", "_s
                                  + QString::fromUtf8(reply.body).left(loggedReplyChars),
                              LogLevel::debug);
    // The status alone is not enough: a transfer can break off after a 200 header has arrived,
    // which shows only in the error.
    if (reply.timedOut || reply.statusCode != 200 || reply.error != QNetworkReply::NoError) {
        co_return std::nullopt;
    }
    // With exceptions turned off, malformed text gives a discarded value; is_array() is false for
    // it, so it takes the same exit as valid JSON of another type.
    const Json list = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size(), nullptr, false);
    if (!list.is_array()) {
        co_return std::nullopt;
    }
    for (const Json &element : list) {
        // Elements are checked only when reached: in a list of a working candidate followed by the
        // number 5, the candidate is returned and the 5 is never seen.
        if (!element.is_object()) {
            co_return std::nullopt;
        }
        const Json &url = field(element, "url");
        if (!url.is_string()) {
            co_return std::nullopt;
        }
        const QString listed = QString::fromStdString(url.get<std::string>());
        const std::optional<QString> candidate = acceptedCandidateOrigin(listed);
        if (!candidate) {
            common::commonPrint().log(u"endpoint list: skipped a candidate that is not an https origin"_s,
                                      LogLevel::debug);
            continue;
        }
        if (co_await _checkDomainAccessibility(client, *candidate)) {
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<bool> DomainService::_checkDomainAccessibility(std::shared_ptr<QNetworkAccessManager> client,
                                                           QString origin)
{
    // The candidate itself must answer: a redirect, even within its origin,
    // does not count.
    QNetworkRequest probe(QUrl(origin + paths::guestConfig));
    // A 302 is then reported as status 302 instead of being followed, and fails the comparison
    // with 200.
    probe.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const common::HttpExchangeOutcome reply =
        co_await common::exchange(client.get(), probe, "GET", {}, std::nullopt, limits::discoveryTimeout);
    co_return !reply.timedOut && reply.statusCode == 200 && reply.error == QNetworkReply::NoError;
}

std::optional<QString> acceptedCandidateOrigin(const QString &listed)
{
    QString text = listed;
    if (text.endsWith(u'/')) {
        text.chop(1);
    }
    // Strict parsing matters because the text itself is returned, not the parsed URL: tolerant
    // mode could repair a mistake that the returned text would still contain.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || !url.userInfo().isEmpty()
        || !url.path().isEmpty() || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    return text;
}

} // namespace pannel
