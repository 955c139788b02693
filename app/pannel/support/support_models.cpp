#include "support_models.h"

#include <cmath>
#include <limits>

#include "common/exceptions.h"
#include "pannel/support/support_constants.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace {

// The object elements of a list value; null reads as empty, anything else
// that is not a list fails.
template<typename Record>
QList<Record> readRecords(const Json &value, std::string_view name)
{
    QList<Record> records;
    if (value.is_null()) {
        return records;
    }
    if (!value.is_array()) {
        throw TypeError(u"type error: "_s + QString::fromUtf8(name.data(), qsizetype(name.size()))
                        + u" is not a list"_s);
    }
    for (const Json &element : value) {
        if (element.is_object()) {
            records.append(Record::fromJson(element));
        }
    }
    return records;
}

std::optional<qint64> optionalWhole(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    return readWholeNumber(value);
}

Json optionalJson(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

QString textOr(const Json &value, std::string_view name, const QString &fallback)
{
    return value.is_null() ? fallback : readText(value, name);
}

} // namespace

SupportAttachment SupportAttachment::fromJson(const Json &json)
{
    SupportAttachment attachment;
    attachment.id = readWholeNumber(field(json, "id"));
    attachment.mediaType = textOr(field(json, "media_type"), "media_type", texts::defaultMediaType);
    attachment.originalName = readText(field(json, "original_name"), "original_name");
    attachment.mimeType = textOr(field(json, "mime_type"), "mime_type", texts::defaultMimeType);
    attachment.fileSize = readWholeNumber(field(json, "file_size"));
    attachment.width = optionalWhole(field(json, "width"));
    attachment.height = optionalWhole(field(json, "height"));
    attachment.duration = readOptionalReal(field(json, "duration"), "duration");
    return attachment;
}

Json SupportAttachment::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["media_type"] = mediaType.toStdString();
    json["original_name"] = originalName.toStdString();
    json["mime_type"] = mimeType.toStdString();
    json["file_size"] = fileSize;
    json["width"] = optionalJson(width);
    json["height"] = optionalJson(height);
    json["duration"] = duration ? Json(*duration) : Json(nullptr);
    return json;
}

SupportMessage SupportMessage::fromJson(const Json &json)
{
    SupportMessage message;
    message.id = readWholeNumber(field(json, "id"));
    message.ticketId = readWholeNumber(field(json, "ticket_id"));
    message.isMe = readTrueOnly(field(json, "is_me"));
    message.isSystem = readTrueOnly(field(json, "is_system"));
    message.message = readText(field(json, "message"), "message");
    message.attachments = readRecords<SupportAttachment>(field(json, "attachments"), "attachments");
    message.createdAt = readWholeNumber(field(json, "created_at"));
    return message;
}

Json SupportMessage::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["ticket_id"] = ticketId;
    json["is_me"] = isMe;
    json["is_system"] = isSystem;
    json["message"] = message.toStdString();
    Json list = Json::array();
    for (const SupportAttachment &attachment : attachments) {
        list.push_back(attachment.toJson());
    }
    json["attachments"] = std::move(list);
    json["created_at"] = createdAt;
    return json;
}

SupportTicket SupportTicket::fromJson(const Json &json)
{
    SupportTicket ticket;
    ticket.id = readWholeNumber(field(json, "id"));
    ticket.status = readWholeNumber(field(json, "status"));
    ticket.replyStatus = readWholeNumber(field(json, "reply_status"));
    ticket.subject = readText(field(json, "subject"), "subject");
    ticket.createdAt = readWholeNumber(field(json, "created_at"));
    ticket.updatedAt = readWholeNumber(field(json, "updated_at"));
    ticket.lastMessageAt = optionalWhole(field(json, "last_message_at"));
    ticket.lastReplyIsMe = readNotFalse(field(json, "last_reply_is_me"));
    const Json &messages = field(json, "message");
    if (!messages.is_null()) {
        ticket.message = readRecords<SupportMessage>(messages, "message");
    }
    return ticket;
}

Json SupportTicket::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["status"] = status;
    json["reply_status"] = replyStatus;
    json["subject"] = subject.toStdString();
    json["created_at"] = createdAt;
    json["updated_at"] = updatedAt;
    json["last_message_at"] = optionalJson(lastMessageAt);
    json["last_reply_is_me"] = lastReplyIsMe;
    if (message) {
        Json list = Json::array();
        for (const SupportMessage &item : *message) {
            list.push_back(item.toJson());
        }
        json["message"] = std::move(list);
    } else {
        json["message"] = nullptr;
    }
    return json;
}

qint64 strictAttachmentInt(const Json &value)
{
    // An integer the 64-bit range holds, a finite number truncated into that
    // range, or a decimal text; anything beyond the range is no id.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max())) {
            return qint64(number);
        }
    } else if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        // 2^63 is exactly representable; every double below it converts.
        const double number = std::trunc(value.get<double>());
        if (std::isfinite(number) && number >= -9.2233720368547758e18 && number < 9.2233720368547758e18) {
            return static_cast<qint64>(number);
        }
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 number = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
        if (ok) {
            return number;
        }
    }
    throw common::FormatException(texts::unexpectedInteger);
}

QString strictAttachmentText(const Json &value)
{
    if (value.is_string() && !value.get_ref<const std::string &>().empty()) {
        return QString::fromStdString(value.get<std::string>());
    }
    throw common::FormatException(texts::unexpectedString);
}

UploadSlot UploadSlot::fromJson(const Json &data)
{
    if (!data.is_object()) {
        throw common::FormatException(texts::unexpectedAttachment);
    }
    UploadSlot slot;
    slot.attachmentId = strictAttachmentInt(field(data, "attachment_id"));
    slot.uploadToken = strictAttachmentText(field(data, "upload_token"));
    slot.uploadUrl = strictAttachmentText(field(data, "upload_url"));
    return slot;
}

QString resolveUploadMime(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) {
        return texts::defaultMimeType;
    }
    const QString extension = fileName.mid(dot).toLower();
    static const std::pair<QStringView, QStringView> table[] = {
        {u".jpg", u"image/jpeg"}, {u".jpeg", u"image/jpeg"}, {u".png", u"image/png"},   {u".webp", u"image/webp"},
        {u".gif", u"image/gif"},  {u".mp4", u"video/mp4"},   {u".webm", u"video/webm"}, {u".mov", u"video/quicktime"},
        {u".txt", u"text/plain"}, {u".log", u"text/plain"},
    };
    for (const auto &[suffix, mime] : table) {
        if (extension == suffix) {
            return mime.toString();
        }
    }
    return texts::defaultMimeType;
}

} // namespace pannel::support
