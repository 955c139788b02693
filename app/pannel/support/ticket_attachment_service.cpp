#include "ticket_attachment_service.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include "common/auth_response_handler.h"
#include "common/exceptions.h"
#include "common/future_ext.h"
#include "common/kestrix_http_overrides.h"
#include "common/request.h"
#include "pannel/support/support_constants.h"
#include "pannel/support/ticket_service.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace {

QCoro::Task<UploadSlot> readSlot(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    co_return UploadSlot::fromJson(field(envelope, "data"));
}

QCoro::Task<QString> readAccessUrl(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    const Json &data = field(envelope, "data");
    if (!data.is_object()) {
        throw common::FormatException(texts::unexpectedAttachment);
    }
    co_return strictAttachmentText(field(data, "access_url"));
}

common::NetworkException tooLargeFailure(qint64 maxBytes)
{
    return common::NetworkException(common::NetworkException::Kind::tooLarge,
                                    u"the attachment is larger than "_s + QString::number(maxBytes) + u" bytes"_s);
}

} // namespace

void requireStorageAddress(const QUrl &url)
{
    if (!isWebAddressBesidePanel(url)) {
        const QString scheme = url.scheme().toLower();
        throw common::Error(u"the attachment address is not a web address: "_s
                            + (scheme.isEmpty() ? u"no scheme"_s : scheme));
    }
}

QCoro::Task<void> streamTransfer(std::shared_ptr<QNetworkAccessManager> client, QNetworkRequest request,
                                 QIODevice *body, QIODevice *sink, TransferProgress progress, qint64 maxBytes)
{
    struct Flags
    {
        bool timedOut = false;
        bool sinkFailed = false;
        bool tooLarge = false;
        qint64 written = 0;
        qint64 sent = 0;
        qint64 received = 0;
        common::Timer stallTimer;
    };
    auto flags = std::make_shared<Flags>();
    const QUrl url = request.url();
    QPointer<QNetworkReply> reply = body ? client->put(request, body) : client->get(request);
    // Qt's upload may still read the body after an abort has finished the
    // reply: a body nobody owns goes with the reply.
    if (body && !body->parent()) {
        body->setParent(reply);
    }
    common::Completer<common::Unit> finished;
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.complete({}); });
    QObject::connect(reply, &QObject::destroyed, client.get(), [finished]() mutable { finished.complete({}); });
    const auto abortAfter = [reply, flags](common::Duration limit) {
        return common::scheduler().singleShot(limit, [reply, flags] {
            if (reply && reply->isRunning()) {
                flags->timedOut = true;
                reply->abort();
            }
        });
    };
    const auto moved = [flags, abortAfter] {
        flags->stallTimer->cancel();
        flags->stallTimer = abortAfter(limits::transferStall);
    };
    flags->stallTimer = abortAfter(limits::transferStall);
    const common::Timer overall = abortAfter(limits::transferTotal);
    // Only bytes beyond those already counted are progress: Qt repeats a
    // report, and says (0, 0) once the body is out.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [moved, progress, body, flags](qint64 sent, qint64 total) {
        if (sent <= flags->sent) {
            return;
        }
        flags->sent = sent;
        moved();
        if (body && progress) {
            progress(sent, total);
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, moved, progress, body, flags, maxBytes](qint64 received, qint64 total) {
        if (maxBytes > 0 && total > maxBytes && reply && reply->isRunning()) {
            flags->tooLarge = true;
            reply->abort();
            return;
        }
        if (received <= flags->received) {
            return;
        }
        flags->received = received;
        moved();
        if (!body && progress) {
            progress(received, total);
        }
    });
    // Writes a piece of the reply, never past `maxBytes`; false once the
    // transfer must end.
    const auto store = [sink, flags, maxBytes](QByteArray piece) {
        const bool beyond = maxBytes > 0 && flags->written + piece.size() > maxBytes;
        if (beyond) {
            piece.truncate(maxBytes - flags->written);
        }
        if (sink->write(piece) != piece.size()) {
            flags->sinkFailed = true;
            return false;
        }
        flags->written += piece.size();
        flags->tooLarge = beyond;
        return !beyond;
    };
    if (sink) {
        QObject::connect(reply, &QIODevice::readyRead, reply, [reply, flags, store] {
            if (!reply || flags->sinkFailed || flags->tooLarge) {
                return;
            }
            if (!store(reply->readAll())) {
                reply->abort();
            }
        });
    }
    co_await finished.future();
    flags->stallTimer->cancel();
    overall->cancel();
    using Kind = common::NetworkException::Kind;
    if (!reply) {
        throw common::NetworkException(Kind::cancelled, u"the transfer was discarded"_s);
    }
    reply->deleteLater();
    if (flags->sinkFailed) {
        throw common::Error(u"the downloaded file could not be written"_s);
    }
    if (flags->tooLarge) {
        throw tooLargeFailure(maxBytes);
    }
    if (flags->timedOut) {
        throw common::NetworkException(Kind::timeout, u"the transfer stalled: "_s + common::loggableUrl(url));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
        throw common::NetworkException(Kind::connection, common::redactedErrorText(reply->errorString(), url));
    }
    if (status < 200 || status > 299) {
        throw common::NetworkException(
            Kind::badResponse, u"status "_s + QString::number(status) + u": "_s + common::loggableUrl(url), status);
    }
    if (sink && reply->isOpen() && !store(reply->readAll())) {
        if (flags->sinkFailed) {
            throw common::Error(u"the downloaded file could not be written"_s);
        }
        throw tooLargeFailure(maxBytes);
    }
}

TicketAttachmentService::TicketAttachmentService() : _storageClient(createPanelHttpClient()) { }

QCoro::Task<UploadSlot> TicketAttachmentService::requestSlot(QString token, QString fileName, qint64 fileSize,
                                                             QString mimeType, std::optional<qint64> ticketId) const
{
    Json body = Json::object();
    body["file_name"] = fileName.toStdString();
    body["file_size"] = fileSize;
    body["mime_type"] = mimeType.toStdString();
    if (ticketId) {
        body["ticket_id"] = *ticketId;
    }
    return common::callAuthAware([http = _http, token, body] {
        return readSlot(http.postRequest(paths::uploadUrl, body, supportHeaders(token)));
    });
}

QCoro::Task<void> TicketAttachmentService::put(UploadSlot slot, QString path, QString mimeType,
                                               TransferProgress progress) const
{
    const QUrl address(slot.uploadUrl);
    requireStorageAddress(address);
    const std::shared_ptr<QNetworkAccessManager> client = _storageClient;
    // The transfer's reply takes the file once the upload starts.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        throw common::Error(u"the attachment cannot be read: "_s + file->errorString());
    }
    QNetworkRequest request{address};
    request.setRawHeader(QByteArrayLiteral("content-type"), mimeType.toUtf8());
    request.setRawHeader(QByteArrayLiteral("content-length"), QByteArray::number(file->size()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    auto transfer = streamTransfer(client, std::move(request), file.release(), nullptr, std::move(progress));
    co_await std::move(transfer);
}

QCoro::Task<void> TicketAttachmentService::complete(QString token, UploadSlot slot) const
{
    Json body = Json::object();
    body["attachment_id"] = slot.attachmentId;
    body["upload_token"] = slot.uploadToken.toStdString();
    return common::callAuthAware([http = _http, token, body] {
        return ignoreBody(http.postRequest(paths::uploadComplete, body, supportHeaders(token)));
    });
}

QCoro::Task<qint64> TicketAttachmentService::upload(QString token, QString fileName, QString path,
                                                    TransferProgress progress, std::optional<qint64> ticketId) const
{
    // A copy: the chain runs on after the caller's service may be gone.
    const TicketAttachmentService self = *this;
    const QString mimeType = resolveUploadMime(fileName);
    const QFileInfo info(path);
    if (!info.isFile()) {
        throw common::Error(u"the attachment is not a readable file"_s);
    }
    auto slotTask = self.requestSlot(token, fileName, info.size(), mimeType, ticketId);
    const UploadSlot slot = co_await std::move(slotTask);
    auto putTask = self.put(slot, path, mimeType, std::move(progress));
    co_await std::move(putTask);
    auto completeTask = self.complete(token, slot);
    co_await std::move(completeTask);
    co_return slot.attachmentId;
}

QCoro::Task<QString> TicketAttachmentService::accessUrl(QString token, qint64 attachmentId) const
{
    Json body = Json::object();
    body["attachment_id"] = attachmentId;
    return common::callAuthAware([http = _http, token, body] {
        return readAccessUrl(http.postRequest(paths::accessUrl, body, supportHeaders(token)));
    });
}

} // namespace pannel::support
