#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include "pannel/panel_json.h"

// The records of the panel's ticket replies. Reading is lenient about
// numbers (see readWholeNumber) and strict about texts, lists and the
// duration: a value of another type fails the whole read with a TypeError.
// Records match by id; they define no equality of their own.

namespace pannel::support {

struct SupportAttachment
{
    qint64 id = 0;
    QString mediaType = QStringLiteral("file");
    QString originalName;
    QString mimeType = QStringLiteral("application/octet-stream");
    qint64 fileSize = 0;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<double> duration;

    [[nodiscard]] bool isImage() const { return mediaType == u"image"; }
    [[nodiscard]] bool isVideo() const { return mediaType == u"video"; }

    [[nodiscard]] static SupportAttachment fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

struct SupportMessage
{
    qint64 id = 0;
    qint64 ticketId = 0;
    bool isMe = false;
    bool isSystem = false;
    QString message;
    QList<SupportAttachment> attachments;
    qint64 createdAt = 0;

    [[nodiscard]] static SupportMessage fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

struct SupportTicket
{
    qint64 id = 0;
    // 0 is open; anything else closed.
    qint64 status = 0;
    // 1 is waiting for support; anything else replied.
    qint64 replyStatus = 0;
    QString subject;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> lastMessageAt;
    bool lastReplyIsMe = true;
    // Only a detail reply carries the messages, oldest first.
    std::optional<QList<SupportMessage>> message;

    [[nodiscard]] bool isOpen() const { return status == 0; }

    [[nodiscard]] static SupportTicket fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

// The panel's answer to an upload request.
struct UploadSlot
{
    qint64 attachmentId = 0;
    QString uploadToken;
    QString uploadUrl;

    // Strict: raises common::FormatException with the panel's texts.
    [[nodiscard]] static UploadSlot fromJson(const Json &data);
};

// The MIME type of a file name, by its extension in lower case.
[[nodiscard]] QString resolveUploadMime(const QString &fileName);

// The strict readers of attachment replies: an integer, another number
// (truncated) or a text holding a decimal integer; a text that is not empty.
[[nodiscard]] qint64 strictAttachmentInt(const Json &value);
[[nodiscard]] QString strictAttachmentText(const Json &value);

} // namespace pannel::support
