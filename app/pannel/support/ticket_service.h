#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/http_service.h"
#include "pannel/support/support_models.h"

namespace pannel::support {

// The access token of a support request, read anew for each request: the
// process-wide token when it is not empty, else the stored "access_token"
// when it is not empty, else none.
[[nodiscard]] QCoro::Task<std::optional<QString>> supportAccessToken();

// The four headers of every support request to the panel, in order: the
// token unchanged, JSON, the application's user agent and "app: client".
[[nodiscard]] Headers supportHeaders(const QString &accessToken);

// The ticket calls of the panel. Each runs inside callAuthAware, so a 401
// or 403 starts the sign-out before the failure reaches the caller.
// Replies of the wrong shape fail with common::Error and the panel's texts.
class TicketService
{
public:
    // Newest ticket first; the elements that are not objects are skipped.
    [[nodiscard]] QCoro::Task<QList<SupportTicket>> list(QString token) const;
    // The ticket with its messages.
    [[nodiscard]] QCoro::Task<SupportTicket> detail(QString token, qint64 ticketId) const;
    // The new ticket's id.
    [[nodiscard]] QCoro::Task<qint64> create(QString token, QList<qint64> attachmentIds, QString message,
                                             QString subject) const;
    [[nodiscard]] QCoro::Task<void> reply(QString token, qint64 ticketId, QList<qint64> attachmentIds,
                                          QString message) const;
    [[nodiscard]] QCoro::Task<void> close(QString token, qint64 ticketId) const;

private:
    HttpService _http;
};

// A JSON array of ids.
[[nodiscard]] Json idArray(const QList<qint64> &ids);

// Awaits a support request whose reply carries nothing the caller needs.
[[nodiscard]] QCoro::Task<void> ignoreBody(QCoro::Task<Json> request);

} // namespace pannel::support
