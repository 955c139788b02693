#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include "fake_panel.h"

namespace testing_support {

// The ticket desk of the account panel on a FakePanel: a small working
// model of the user's tickets behind the ticket, attachment and object-store
// routes. Tickets are made, answered and closed as a real panel would, with
// the desk's own clock (the scheduler's time plus a skew). A test scripts
// the next answers of a route to fail, to be lost after the desk applied the
// request (a 502 from a proxy in front), or to stall.
class FakeSupportDesk
{
public:
    using Json = nlohmann::ordered_json;

    struct Message
    {
        qint64 id = 0;
        bool isMe = true;
        QString text;
        int attachmentCount = 0;
        qint64 createdAt = 0;
        // Files support sent with the message (ids into files()).
        QList<qint64> fileIds;
        // A line of the desk itself (an agent joined, ...).
        bool isSystem = false;
    };

    // A file support sent, served at its access address.
    struct File
    {
        QString name;
        QString mediaType;
        QString mimeType;
        QByteArray body;
    };

    struct Ticket
    {
        qint64 id = 0;
        int status = 0;
        int replyStatus = 1;
        QString subject;
        qint64 createdAt = 0;
        qint64 updatedAt = 0;
        QList<Message> messages;
    };

    explicit FakeSupportDesk(FakePanel &panel);

    // The desk's clock is the scheduler's plus `seconds`.
    void setClockSkew(qint64 seconds) { _skew = seconds; }
    [[nodiscard]] qint64 now() const;

    // A ticket made by the user, with one message per text.
    qint64 addTicket(const QString &subject, const QStringList &texts, bool open = true);
    // Support writes into a ticket.
    void supportReplies(qint64 ticketId, const QString &text);
    // The desk itself writes a line into a ticket.
    void systemNotes(qint64 ticketId, const QString &text);
    // Support writes into a ticket with a file ("image", "video" or "file");
    // the file's attachment id. Its access address serves `file.body`.
    qint64 supportSendsFile(qint64 ticketId, const QString &text, const File &file);
    void closeTicket(qint64 ticketId);
    // Forgets every ticket, stored upload and scripted answer.
    void clear();
    [[nodiscard]] const QList<Ticket> &tickets() const { return _tickets; }
    [[nodiscard]] const Ticket *ticket(qint64 id) const;

    // The next `times` requests to `path` (without query) answer `response`
    // instead of being applied.
    void failNext(const QByteArray &path, FakeResponse response, int times = 1);
    // The next request to `path` is applied and its answer lost (502).
    void loseNextAnswer(const QByteArray &path);
    // Requests to `path` are applied at once and answered after `delay`.
    void delayAnswers(const QByteArray &path, std::chrono::milliseconds delay) { _delays.insert(path, delay); }

    // The object store's PUT address for slot `id`, and what it received.
    [[nodiscard]] QHash<qint64, QByteArray> storedUploads() const { return _uploads; }
    // The next PUT to the object store answers `response`.
    void failNextUpload(FakeResponse response) { _uploadFailures.append(response); }

    [[nodiscard]] QList<RecordedRequest> requests(const QByteArray &path) const { return _panel.requestsTo(path); }

    // Paths.
    static constexpr const char *fetchPath = "/api/v1/user/ticket/fetch";
    static constexpr const char *savePath = "/api/v1/user/ticket/save";
    static constexpr const char *replyPath = "/api/v1/user/ticket/reply";
    static constexpr const char *closePath = "/api/v1/user/ticket/close";
    static constexpr const char *uploadUrlPath = "/api/v1/user/ticket/attachment/upload-url";
    static constexpr const char *completePath = "/api/v1/user/ticket/attachment/complete";
    static constexpr const char *accessUrlPath = "/api/v1/user/ticket/attachment/access-url";
    static constexpr const char *storePath = "/store/upload";
    // The longest message the desk takes, in characters.
    static constexpr int maxMessageLength = 5000;

    // `files` describes the files support sent (none: left out).
    [[nodiscard]] static Json ticketJson(const Ticket &ticket, bool withMessages,
                                         const QHash<qint64, File> *files = nullptr);

private:
    FakeResponse _handle(const RecordedRequest &request);
    FakeResponse _apply(const RecordedRequest &request);
    Ticket *_find(qint64 id);
    static FakeResponse _data(const Json &data);

    FakePanel &_panel;
    qint64 _skew = 0;
    qint64 _nextTicketId = 100;
    qint64 _nextMessageId = 1000;
    qint64 _nextAttachmentId = 500;
    QList<Ticket> _tickets;
    QHash<QByteArray, QList<FakeResponse>> _failures;
    QHash<QByteArray, int> _lostAnswers;
    QHash<QByteArray, std::chrono::milliseconds> _delays;
    QHash<qint64, QByteArray> _uploads;
    QList<FakeResponse> _uploadFailures;
    QHash<qint64, File> _files;
};

} // namespace testing_support
