/*
 * Asks the update endpoint about a newer release and reduces the exchange to a status, an optional
 * JSON body and an ETag. fetch finds the origin through the panel service and hands over to
 * fetchFrom, which builds the query, sends it and sorts the outcome. Transport and status failures
 * are raised, while a body that is not JSON is simply left out.
 */
#include "update_api.h"

#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>

#include "common/exceptions.h"
#include "common/kestrix_http_overrides.h"
#include "common/request.h"
#include "common/run_identity.h"
#include "core/global_state.h"
#include "pannel/http_service.h"
#include "updater/updater_constants.h"

namespace updater {

QNetworkAccessManager *UpdateApi::_client()
{
    // One client for the process, kept until it ends.
    static QNetworkAccessManager *client = common::KestrixHttpOverrides::createHttpClient();
    return client;
}

QCoro::Task<UpdateFetchResult> UpdateApi::fetch(UpdateFetchArgs args)
{
    // Must finish before baseUrl() is read in the next statement.
    co_await pannel::HttpService::initialize();
    auto task = fetchFrom(pannel::HttpService::baseUrl(), std::move(args));
    co_return co_await std::move(task);
}

QCoro::Task<UpdateFetchResult> UpdateApi::fetchFrom(QString origin, UpdateFetchArgs args)
{
    QUrl url(origin + updateApiPath);
    QUrlQuery query;
    query.addQueryItem(u"platform"_s, args.platform);
    query.addQueryItem(u"arch"_s, args.arch);
    query.addQueryItem(u"build"_s, QString::number(args.build));
    query.addQueryItem(u"channel"_s, args.channel);
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", common::uaWithBuild(common::runIdentity().version,
                                                           QString::number(core::globalState().buildNumber()))
                                           .toUtf8());
    // With a stored ETag the server may answer 304 without a body; without one the request is
    // unconditional.
    if (!args.etag.isEmpty()) {
        request.setRawHeader("If-None-Match", args.etag.toUtf8());
    }
    request.setTransferTimeout(0);
    auto exchange = common::exchange(_client(), request, QByteArrayLiteral("GET"), {}, std::nullopt, checkTimeout);
    const auto outcome = co_await std::move(exchange);
    const int status = outcome.statusCode;
    // Tested before the status, so that a time-out is not reported as a broken connection.
    if (outcome.timedOut) {
        throw common::NetworkException(common::NetworkException::Kind::timeout, u"update check timed out"_s);
    }
    // Status 0 means that no HTTP answer came; 304 is let through because the caller then uses its
    // cached response.
    if (status == 0 || !(status == 304 || (status >= 200 && status <= 299))) {
        if (status == 0) {
            throw common::NetworkException(common::NetworkException::Kind::connection,
                                           common::redactedErrorText(outcome.errorText, url));
        }
        throw common::NetworkException(common::NetworkException::Kind::badResponse,
                                       u"update check failed with status "_s + QString::number(status), status);
    }
    UpdateFetchResult result;
    result.statusCode = status;
    // The last argument turns parse exceptions off: bad or empty input yields a discarded value,
    // and the result's body stays unset.
    const auto decoded = nlohmann::json::parse(outcome.body.constBegin(), outcome.body.constEnd(), nullptr, false);
    if (!decoded.is_discarded()) {
        result.body = decoded;
    }
    // Header names differ in case between servers. The first match wins, and without one the ETag
    // stays empty.
    for (const auto &[name, value] : outcome.headers) {
        if (name.compare("etag", Qt::CaseInsensitive) == 0) {
            result.etag = QString::fromUtf8(value);
            break;
        }
    }
    co_return result;
}

} // namespace updater
