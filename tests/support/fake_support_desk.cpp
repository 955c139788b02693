/*
 * Serves ticket, attachment and upload requests on a FakePanel from lists held in memory. The
 * constructor routes the ticket paths to _handle, which uses up a scripted failure first;
 * otherwise _apply changes the tickets and builds the answer, which _handle may then lose or
 * delay. Uploads to the store skip _handle and have their own failure queue. Test calls such as
 * supportReplies change the same ticket list as client requests do, so a later fetch shows both.
 */
#include "fake_support_desk.h"

#include <QtCore/QUrlQuery>

#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace testing_support {

// The handlers keep `this`, so the desk must live as long as the panel can still receive requests
// on these paths.
FakeSupportDesk::FakeSupportDesk(FakePanel &panel) : _panel(panel)
{
    const QByteArray gets[] = {fetchPath};
    const QByteArray posts[] = {savePath, replyPath, closePath, uploadUrlPath, completePath, accessUrlPath};
    for (const QByteArray &path : gets) {
        _panel.server().route("GET", path, [this](const RecordedRequest &request) { return _handle(request); });
    }
    for (const QByteArray &path : posts) {
        _panel.server().route("POST", path, [this](const RecordedRequest &request) { return _handle(request); });
    }
    _panel.server().route("PUT", storePath, [this](const RecordedRequest &request) {
        // PUTs bypass _handle, so failNext, loseNextAnswer and delayAnswers have no effect on
        // storePath. A scripted failure returns before the insert, so the slot keeps what it had.
        if (!_uploadFailures.isEmpty()) {
            return _uploadFailures.takeFirst();
        }
        // The slot is the attachment id that the upload-url answer put into the address; a second
        // PUT to it replaces the first body.
        const qint64 id = QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(u"slot"_s).toLongLong();
        _uploads.insert(id, request.body);
        return FakeResponse::text("", 200);
    });
}

qint64 FakeSupportDesk::now() const
{
    // The division drops the milliseconds: 12999 ms with a skew of 5 gives 17.
    return common::scheduler().nowMs() / 1000 + _skew;
}

// On a new desk, two texts give ticket 100 with messages 1000 and 1001. With `open` false the
// ticket gets status 1, the same as after closeTicket.
qint64 FakeSupportDesk::addTicket(const QString &subject, const QStringList &texts, bool open)
{
    Ticket ticket;
    ticket.id = _nextTicketId++;
    ticket.subject = subject;
    ticket.createdAt = now();
    ticket.updatedAt = now();
    for (const QString &text : texts) {
        ticket.messages.append(Message{_nextMessageId++, true, text, 0, now()});
    }
    ticket.status = open ? 0 : 1;
    _tickets.append(ticket);
    return ticket.id;
}

void FakeSupportDesk::supportReplies(qint64 ticketId, const QString &text)
{
    if (Ticket *ticket = _find(ticketId)) {
        ticket->messages.append(Message{_nextMessageId++, false, text, 0, now()});
        // Support's answer sets 0, a reply through replyPath sets it back to 1. An unknown ticket
        // id changes nothing.
        ticket->replyStatus = 0;
        ticket->updatedAt = now();
    }
}

void FakeSupportDesk::systemNotes(qint64 ticketId, const QString &text)
{
    if (Ticket *ticket = _find(ticketId)) {
        // replyStatus stays as it was, since a note is no answer from support; last_reply_is_me
        // still turns false because the note becomes the last message.
        ticket->messages.append(
            Message{.id = _nextMessageId++, .isMe = false, .text = text, .createdAt = now(), .isSystem = true});
        ticket->updatedAt = now();
    }
}

qint64 FakeSupportDesk::supportSendsFile(qint64 ticketId, const QString &text, const File &file)
{
    // Must run first: it appends the message that last() below hangs the file on. For an unknown
    // ticket it adds nothing, and 0 is returned, which no attachment has because ids start at 500.
    supportReplies(ticketId, text);
    Ticket *target = _find(ticketId);
    if (!target) {
        return 0;
    }
    const qint64 id = _nextAttachmentId++;
    _files.insert(id, file);
    target->messages.last().fileIds.append(id);
    // The same address that accessUrlPath hands out for this id.
    _panel.server().route("GET", "/files/" + QByteArray::number(id), FakeResponse{.body = file.body});
    return id;
}

// The id counters and the clock skew carry on, so tickets made afterwards never reuse an old id.
// The file routes stay on the panel too.
void FakeSupportDesk::clear()
{
    _tickets.clear();
    _failures.clear();
    _lostAnswers.clear();
    _delays.clear();
    _uploads.clear();
    _uploadFailures.clear();
    _files.clear();
}

void FakeSupportDesk::closeTicket(qint64 ticketId)
{
    if (Ticket *ticket = _find(ticketId)) {
        ticket->status = 1;
        ticket->updatedAt = now();
    }
}

// The pointer leads into _tickets; adding a ticket or calling clear() can invalidate it, so don't
// keep it across such calls.
const FakeSupportDesk::Ticket *FakeSupportDesk::ticket(qint64 id) const
{
    for (const Ticket &item : _tickets) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

FakeSupportDesk::Ticket *FakeSupportDesk::_find(qint64 id)
{
    for (Ticket &item : _tickets) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// Responses queue up behind earlier ones for the path: A twice, then B once, answers A, A, B. A
// `times` of 0 adds nothing.
void FakeSupportDesk::failNext(const QByteArray &path, FakeResponse response, int times)
{
    for (int i = 0; i < times; ++i) {
        _failures[path].append(response);
    }
}

void FakeSupportDesk::loseNextAnswer(const QByteArray &path)
{
    ++_lostAnswers[path];
}

FakeSupportDesk::Json FakeSupportDesk::ticketJson(const Ticket &ticket, bool withMessages,
                                                  const QHash<qint64, File> *files)
{
    Json json = Json::object();
    json["id"] = ticket.id;
    json["status"] = ticket.status;
    json["reply_status"] = ticket.replyStatus;
    json["subject"] = ticket.subject.toStdString();
    json["created_at"] = ticket.createdAt;
    json["updated_at"] = ticket.updatedAt;
    // Without messages the time is null and last_reply_is_me is left out altogether.
    if (ticket.messages.isEmpty()) {
        json["last_message_at"] = nullptr;
    } else {
        json["last_message_at"] = ticket.messages.last().createdAt;
        json["last_reply_is_me"] = ticket.messages.last().isMe;
    }
    if (withMessages) {
        Json messages = Json::array();
        for (const Message &message : ticket.messages) {
            Json attachments = Json::array();
            for (int i = 0; i < message.attachmentCount; ++i) {
                // The desk knows only how many files the user attached, so it makes up ids from
                // the message: message 1000 with two files lists 10000 and 10001.
                attachments.push_back(Json{{"id", message.id * 10 + i}, {"media_type", "file"}});
            }
            for (const qint64 id : message.fileIds) {
                if (!files || !files->contains(id)) {
                    continue;
                }
                const File &file = (*files)[id];
                attachments.push_back(Json{{"id", id},
                                           {"media_type", file.mediaType.toStdString()},
                                           {"original_name", file.name.toStdString()},
                                           {"mime_type", file.mimeType.toStdString()},
                                           {"file_size", file.body.size()}});
            }
            messages.push_back(Json{{"id", message.id},
                                    {"ticket_id", ticket.id},
                                    {"is_me", message.isMe},
                                    {"is_system", message.isSystem},
                                    {"message", message.text.toStdString()},
                                    {"attachments", attachments},
                                    {"created_at", message.createdAt}});
        }
        json["message"] = messages;
    }
    return json;
}

FakeResponse FakeSupportDesk::_data(const Json &data)
{
    const Json envelope = {{"status", "success"}, {"message", ""}, {"data", data}};
    return FakeResponse::json(QByteArray::fromStdString(envelope.dump()));
}

// The order matters: a scripted failure returns before _apply, so the tickets stay untouched and a
// pending lost answer is kept for a later request. A lost answer comes after _apply, so a client
// that retries a reply adds it twice.
FakeResponse FakeSupportDesk::_handle(const RecordedRequest &request)
{
    const QByteArray path = request.path();
    if (auto failures = _failures.find(path); failures != _failures.end() && !failures->isEmpty()) {
        return failures->takeFirst();
    }
    FakeResponse response = _apply(request);
    if (auto lost = _lostAnswers.find(path); lost != _lostAnswers.end() && *lost > 0) {
        --*lost;
        return FakeResponse::text("<html>bad gateway</html>", 502);
    }
    // Only the answer waits; the tickets have already changed, and a fetch in between sees the new
    // state. Failures and lost answers do not get this delay.
    response.delay = _delays.value(path, std::chrono::milliseconds(0));
    return response;
}

FakeResponse FakeSupportDesk::_apply(const RecordedRequest &request)
{
    const QByteArray path = request.path();
    const Json body = request.body.isEmpty() ? Json::object() : Json::parse(request.body.toStdString(), nullptr, false);
    if (path == fetchPath) {
        const QUrlQuery query(QString::fromUtf8(request.query()));
        if (query.hasQueryItem(u"id"_s)) {
            const Ticket *found = ticket(query.queryItemValue(u"id"_s).toLongLong());
            return found ? _data(ticketJson(*found, true, &_files))
                         : FakeResponse::json(R"({"message":"not found"})", 404);
        }
        Json list = Json::array();
        // Newest first by creation, whatever updatedAt says, and without the message texts.
        for (auto it = _tickets.crbegin(); it != _tickets.crend(); ++it) {
            list.push_back(ticketJson(*it, false));
        }
        return _data(list);
    }
    const auto attachmentCount = [&] { return int(body.value("attachment_ids", Json::array()).size()); };
    // A text longer than the desk takes is refused with its reason, as the
    // panel does.
    if ((path == savePath || path == replyPath)
        && QString::fromStdString(body.value("message", std::string())).size() > maxMessageLength) {
        // QString counts UTF-16 units: 5000 plain letters pass, while 2501 emoji of two units each
        // make 5002 and are refused. Nothing is stored and no id is used up.
        return FakeResponse::json(R"({"message":"The message may not be greater than 5000 characters."})", 422);
    }
    if (path == savePath) {
        Ticket created;
        created.id = _nextTicketId++;
        created.subject = QString::fromStdString(body.value("subject", std::string()));
        created.createdAt = now();
        created.updatedAt = now();
        created.messages.append(Message{_nextMessageId++, true,
                                        QString::fromStdString(body.value("message", std::string())), attachmentCount(),
                                        now()});
        _tickets.append(created);
        return _data(created.id);
    }
    if (path == replyPath) {
        // A missing id reads as 0, which no ticket has, and ends in the 422.
        Ticket *target = _find(body.value("id", qint64(0)));
        if (!target) {
            return FakeResponse::json(R"({"message":"no such ticket"})", 422);
        }
        target->messages.append(Message{_nextMessageId++, true,
                                        QString::fromStdString(body.value("message", std::string())), attachmentCount(),
                                        now()});
        target->replyStatus = 1;
        target->updatedAt = now();
        return _data(true);
    }
    if (path == closePath) {
        // Closing an unknown ticket also answers true, because closeTicket ignores it.
        closeTicket(body.value("id", qint64(0)));
        return _data(true);
    }
    if (path == uploadUrlPath) {
        // Shares its counter with supportSendsFile, so uploads and support's files never get the
        // same id. The first one gives token-500 and an address ending in ?slot=500.
        const qint64 id = _nextAttachmentId++;
        const QString url = _panel.origin() + QString::fromLatin1(storePath) + u"?slot="_s + QString::number(id);
        return _data(Json{
            {"attachment_id", id}, {"upload_token", "token-" + std::to_string(id)}, {"upload_url", url.toStdString()}});
    }
    if (path == completePath) {
        // Confirms without looking at _uploads; a test that cares whether the bytes arrived checks
        // storedUploads().
        return _data(true);
    }
    if (path == accessUrlPath) {
        const qint64 id = body.value("attachment_id", qint64(0));
        const QString url = _panel.origin() + u"/files/"_s + QString::number(id);
        return _data(Json{{"access_url", url.toStdString()}});
    }
    return FakeResponse::text("not found", 404);
}

} // namespace testing_support
