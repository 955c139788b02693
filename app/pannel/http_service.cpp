/*
 * Sends GET and POST requests to the panel and returns the reply as a JSON object. Each request
 * first waits for initialize(), which runs discovery once per PanelOrigin state, and only then
 * builds its URL from baseUrl(). _send turns timeouts, connection failures and statuses other than
 * 200 into exceptions and leaves the body to decodeReplyObject.
 */
#include "http_service.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

#include "common/common_print.h"
#include "common/exceptions.h"
#include "common/kestrix_http_overrides.h"
#include "common/request.h"
#include "core/global_state.h"
#include "pannel/domain_service.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// The "charset" parameter of a content type, lower-cased; empty when absent.
QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray parameter = part.trimmed();
        if (parameter.toLower().startsWith("charset=")) {
            // 8 is the length of "charset=". For text/html; Charset="GBK" the value becomes "gbk"
            // with its quotes, which are then stripped.
            QByteArray value = parameter.mid(8).trimmed().toLower();
            // The size check keeps a lone quote, which both starts and ends with one, from
            // counting as a pair.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

} // namespace

PanelOrigin::PanelOrigin(PanelSettings settings) : _state(std::make_shared<State>())
{
    // Copied before settings is moved from on the next line. Until discovery ends, baseUrl()
    // therefore gives the primary origin.
    _state->baseUrl = settings.primaryOrigin;
    _state->settings = std::move(settings);
}

PanelOrigin &PanelOrigin::fallbackInstance()
{
    common::missingProcessInstance("panel origin");
}

QStringList builtInPanelAddresses()
{
    const PanelSettings &settings = PanelOrigin::instance().settings();
    return {settings.primaryOrigin, settings.fallbackOrigin};
}

std::shared_ptr<QNetworkAccessManager> createPanelHttpClient()
{
    // The client is deleted from the event loop and not on the spot, so the last owner may let go
    // of it inside one of the client's own signal handlers.
    return std::shared_ptr<QNetworkAccessManager>(common::KestrixHttpOverrides::createHttpClient(),
                                                  [](QNetworkAccessManager *client) { client->deleteLater(); });
}

bool isWebAddressBesidePanel(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool panelIsHttps = QUrl(HttpService::baseUrl()).scheme().toLower() == u"https"_s;
    // Plain http passes only while the panel itself is not on https; beside an https panel, an
    // http address is refused.
    const bool allowed = scheme == u"https"_s || (scheme == u"http"_s && !panelIsHttps);
    return url.isValid() && allowed && !url.host().isEmpty();
}

HttpService::HttpService() : _client(createPanelHttpClient()) { }

QCoro::Task<void> HttpService::initialize()
{
    PanelOrigin &origin = PanelOrigin::instance();
    // A copy: the completion outlives an origin that a test uninstalls.
    const common::Completer<common::Unit> done = origin._state->done;
    // The flag is set before discovery starts, so later callers only wait for the same completion.
    if (!origin._state->started) {
        origin._state->started = true;
        // Discovery gets the shared state and not the origin, so it can finish even if the origin
        // goes away.
        common::detach(_runInitialize(origin._state));
    }
    co_await done.future();
}

QString HttpService::baseUrl()
{
    return PanelOrigin::instance().baseUrl();
}

QCoro::Task<void> HttpService::_runInitialize(std::shared_ptr<PanelOrigin::State> state)
{
    std::optional<QString> found;
    try {
        const DomainService domains(state->settings.endpointListUrl);
        found = co_await domains.fetchValidDomain();
    } catch (const std::exception &error) {
        common::commonPrint().log(u"panel discovery failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    // No result, an empty one and a failed discovery all lead to the fallback origin.
    const QString origin = found && !found->isEmpty() ? *found : state->settings.fallbackOrigin;
    state->baseUrl = origin;
    core::globalState().setPanelBaseUrl(origin);
    common::KestrixHttpOverrides::addAuthHost(origin);
    common::commonPrint().log(u"panel origin: "_s + origin + (found ? QString() : u" (fallback)"_s));
    // Completed last: the waiting requests resume from here and must find the final origin already
    // set. Since failures of std::exception type are caught above, they do not leave those
    // requests waiting.
    state->done.complete({});
}

QCoro::Task<Json> HttpService::getRequest(QString path, Headers headers) const
{
    return _send(_client, QByteArrayLiteral("GET"), std::move(path), {}, std::move(headers));
}

QCoro::Task<Json> HttpService::postRequest(QString path, Json body, Headers headers) const
{
    // Compact output; invalid UTF-8 in a string is written as the replacement character, where the
    // default handler would throw.
    QByteArray text = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    return _send(_client, QByteArrayLiteral("POST"), std::move(path), std::move(text), std::move(headers));
}

QCoro::Task<Json> HttpService::_send(std::shared_ptr<QNetworkAccessManager> client, QByteArray method, QString path,
                                     QByteArray body, Headers headers)
{
    co_await initialize();
    // The path is appended as it is, so it has to fit directly behind the origin.
    const QUrl url(baseUrl() + path);
    if (!url.isValid()) {
        throw common::FormatException(u"not a valid panel address: "_s + common::loggableUrl(url));
    }
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
    }
    // This coroutine is static and holds its own share of the client, so the exchange can outlast
    // the HttpService that started it.
    const common::HttpExchangeOutcome reply =
        co_await common::exchange(client.get(), request, method, body, std::nullopt, limits::requestTimeout);
    using Kind = common::NetworkException::Kind;
    if (reply.timedOut) {
        throw common::NetworkException(Kind::timeout,
                                       u"the panel did not answer in time: "_s + common::loggableUrl(url));
    }
    if (reply.statusCode == 0) {
        throw common::NetworkException(Kind::connection, common::redactedErrorText(reply.errorText, url));
    }
    // Only 200 counts as success; a 204 also ends as an ApiException.
    if (reply.statusCode != 200) {
        throw apiExceptionFromResponse(reply.statusCode, reply.body);
    }
    // A 200 can still come with a network error, for example when the connection breaks during the
    // body, so the body is not parsed then.
    if (reply.error != QNetworkReply::NoError) {
        throw common::NetworkException(Kind::connection, common::redactedErrorText(reply.errorText, url));
    }
    std::optional<QByteArray> contentType;
    for (const auto &[name, value] : reply.headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
            contentType = value;
        }
    }
    co_return decodeReplyObject(reply.body, contentType);
}

common::ApiException apiExceptionFromResponse(int statusCode, const QByteArray &body)
{
    // The false makes a parse failure give a discarded value instead of throwing. That is no
    // object, so an HTML error page just yields an exception without a message.
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    std::optional<QString> message;
    if (json.is_object()) {
        // The first key that is not null decides: {"message": null, "error": "x"} gives "x". The
        // search stops there even if that value yields no text.
        for (const char *key : {"message", "error", "msg"}) {
            const Json &value = field(json, key);
            if (value.is_null()) {
                continue;
            }
            message = readNonEmptyText(value);
            break;
        }
    }
    return common::ApiException(statusCode, std::move(message));
}

Json decodeReplyObject(const QByteArray &body, const std::optional<QByteArray> &contentType)
{
    QByteArray utf8 = body;
    const QByteArray charset = contentType ? charsetOf(*contentType) : QByteArray();
    // UTF-8 bodies are parsed unchanged. Others are converted first, as the parser expects UTF-8;
    // a charset the decoder does not know leaves the bytes as they came.
    if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(body);
            utf8 = text.toUtf8();
        }
    }
    Json json = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (json.is_discarded()) {
        throw common::FormatException(u"the panel's reply is not JSON"_s);
    }
    // A valid reply of another type fails separately: [1] gives "type error: the panel's reply is
    // array, expected object".
    if (!json.is_object()) {
        throw TypeError(u"type error: the panel's reply is "_s + QString::fromUtf8(json.type_name())
                        + u", expected object"_s);
    }
    return json;
}

} // namespace pannel
