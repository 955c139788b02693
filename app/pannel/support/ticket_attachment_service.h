#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include "pannel/http_service.h"
#include "pannel/support/support_models.h"

class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

namespace pannel::support {

// (bytes moved, bytes in total); the total is 0 or less when unknown.
using TransferProgress = std::function<void(qint64, qint64)>;

// Raises common::Error unless `url` is a web address with a host: https, or
// http while the panel itself is reached over http. Checked before an upload
// or download touches any file, so no address can make a transfer read or
// write a local one.
void requireStorageAddress(const QUrl &url);

// One transfer to or from the object storage on `client`: a PUT of `body`
// (open for reading; without a parent it becomes the reply's child, as
// Qt's upload may read it until the reply is gone, after an abort too) or,
// without a body, a GET whose reply goes piece by
// piece into `sink` (open for writing). The transfer is aborted when no byte
// moves either way for 30 s, or when it runs longer than 15 minutes, both on
// the scheduler's time. Raises common::NetworkException for no answer, a
// time-out or a status outside 200 to 299 (its text never carries the
// query), and common::Error when the sink refuses a piece. With `maxBytes`
// above 0, a reply that announces more fails before its body and one that
// brings more fails (NetworkException, too large) once the sink holds
// exactly `maxBytes`.
[[nodiscard]] QCoro::Task<void> streamTransfer(std::shared_ptr<QNetworkAccessManager> client, QNetworkRequest request,
                                               QIODevice *body, QIODevice *sink, TransferProgress progress,
                                               qint64 maxBytes = 0);

// Attachments of support messages: upload slots, the PUT to the pre-signed
// address, the confirmation, and the short-lived access addresses. Panel
// calls carry the four support headers inside callAuthAware; the PUT goes on
// a client of its own with only its content type and length.
class TicketAttachmentService
{
public:
    TicketAttachmentService();

    // "ticket_id" is sent, last, only when given.
    [[nodiscard]] QCoro::Task<UploadSlot> requestSlot(QString token, QString fileName, qint64 fileSize,
                                                      QString mimeType, std::optional<qint64> ticketId) const;
    // Streams the file at `path` to the slot's address.
    [[nodiscard]] QCoro::Task<void> put(UploadSlot slot, QString path, QString mimeType,
                                        TransferProgress progress) const;
    [[nodiscard]] QCoro::Task<void> complete(QString token, UploadSlot slot) const;
    // Slot, PUT and confirmation; the attachment id. A failure stops the chain.
    [[nodiscard]] QCoro::Task<qint64> upload(QString token, QString fileName, QString path, TransferProgress progress,
                                             std::optional<qint64> ticketId) const;
    [[nodiscard]] QCoro::Task<QString> accessUrl(QString token, qint64 attachmentId) const;

private:
    HttpService _http;
    std::shared_ptr<QNetworkAccessManager> _storageClient;
};

} // namespace pannel::support
