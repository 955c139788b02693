#include "ticket_service.h"

#include "common/auth_response_handler.h"
#include "common/constants.h"
#include "common/preferences.h"
#include "core/global_state.h"
#include "pannel/pannel_constants.h"
#include "pannel/support/support_constants.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace {

QCoro::Task<QList<SupportTicket>> readList(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    const Json &data = field(envelope, "data");
    if (!data.is_array()) {
        throw common::Error(texts::unexpectedTicketList);
    }
    QList<SupportTicket> tickets;
    for (const Json &element : data) {
        if (element.is_object()) {
            tickets.append(SupportTicket::fromJson(element));
        }
    }
    co_return tickets;
}

QCoro::Task<SupportTicket> readDetail(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    const Json &data = field(envelope, "data");
    if (!data.is_object()) {
        throw common::Error(texts::unexpectedTicketDetail);
    }
    co_return SupportTicket::fromJson(data);
}

QCoro::Task<qint64> readTicketId(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    const Json &data = field(envelope, "data");
    if (!data.is_number_integer()) {
        throw common::Error(texts::noTicketId);
    }
    co_return data.get<qint64>();
}

} // namespace

QCoro::Task<std::optional<QString>> supportAccessToken()
{
    const std::optional<QString> &held = core::globalState().accessToken();
    if (held && !held->isEmpty()) {
        co_return *held;
    }
    std::optional<QString> stored = co_await common::preferences().getStringByKey(common::preference_keys::accessToken);
    if (stored && stored->isEmpty()) {
        stored.reset();
    }
    co_return stored;
}

Headers supportHeaders(const QString &accessToken)
{
    return {{headers::authorization, accessToken.toUtf8()},
            {headers::contentType, headers::jsonContentType},
            {QByteArrayLiteral("User-Agent"), core::globalState().ua().toUtf8()},
            {headers::app, headers::appClient}};
}

Json idArray(const QList<qint64> &ids)
{
    Json array = Json::array();
    for (const qint64 id : ids) {
        array.push_back(id);
    }
    return array;
}

QCoro::Task<void> ignoreBody(QCoro::Task<Json> request)
{
    co_await std::move(request);
}

QCoro::Task<QList<SupportTicket>> TicketService::list(QString token) const
{
    return common::callAuthAware(
        [http = _http, token] { return readList(http.getRequest(paths::ticketFetch, supportHeaders(token))); });
}

QCoro::Task<SupportTicket> TicketService::detail(QString token, qint64 ticketId) const
{
    return common::callAuthAware([http = _http, token, ticketId] {
        return readDetail(http.getRequest(paths::ticketDetail + QString::number(ticketId), supportHeaders(token)));
    });
}

QCoro::Task<qint64> TicketService::create(QString token, QList<qint64> attachmentIds, QString message,
                                          QString subject) const
{
    Json body = Json::object();
    body["subject"] = subject.toStdString();
    body["level"] = 1;
    body["message"] = message.toStdString();
    body["attachment_ids"] = idArray(attachmentIds);
    return common::callAuthAware([http = _http, token, body] {
        return readTicketId(http.postRequest(paths::ticketSave, body, supportHeaders(token)));
    });
}

QCoro::Task<void> TicketService::reply(QString token, qint64 ticketId, QList<qint64> attachmentIds,
                                       QString message) const
{
    Json body = Json::object();
    body["id"] = ticketId;
    body["message"] = message.toStdString();
    body["attachment_ids"] = idArray(attachmentIds);
    return common::callAuthAware([http = _http, token, body] {
        return ignoreBody(http.postRequest(paths::ticketReply, body, supportHeaders(token)));
    });
}

QCoro::Task<void> TicketService::close(QString token, qint64 ticketId) const
{
    Json body = Json::object();
    body["id"] = ticketId;
    return common::callAuthAware([http = _http, token, body] {
        return ignoreBody(http.postRequest(paths::ticketClose, body, supportHeaders(token)));
    });
}

} // namespace pannel::support
